/*
 * Replaces the C allocation functions across the executable so that every call adds one to a
 * per-thread count while a ScopedHeapCounter is alive on that thread, then hands the request to
 * the C library's own entry points. Each scope stores the count when it begins and reports the
 * difference, so nested scopes each see their own share.
 */
#include "HeapCounter.h"

#include <cerrno>
#include <cstdlib>

// The C allocator functions are replaced in this executable so that allocations from JUCE's
// malloc-based containers are seen as well; the real work stays with the C library's allocator.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
// Number of live scopes on this thread; nesting works because each scope keeps its own start
// value.
thread_local int armedScopes = 0;
thread_local std::size_t cAllocations = 0;

void noteAllocation() noexcept
{
    if (armedScopes > 0)
        ++cAllocations;
}
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    // Alignments that are not a power of two or are smaller than a pointer, such as 4 on a 64-bit
    // build, return EINVAL before counting, so rejected calls are never counted.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    noteAllocation();
    auto* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;

    *out = p;
    return 0;
}
}

namespace dsptest
{
ScopedHeapCounter::ScopedHeapCounter() noexcept : start (cAllocations)
{
    ++armedScopes;
}

ScopedHeapCounter::~ScopedHeapCounter()
{
    --armedScopes;
}

// Includes allocations made while inner scopes were also alive, since they share one counter.
std::size_t ScopedHeapCounter::cCount() const noexcept
{
    return cAllocations - start;
}
} // namespace dsptest
