/*
 * Counts the calling thread's heap allocations while any ScopedAllocationCounter on it is alive.
 * It does so by replacing the global operator new and delete and, with glibc and no sanitizer,
 * malloc and its relatives. Every replacement ends in noteAllocation, which bumps one thread-local
 * total only while the thread's count of live scopes is above zero. Each scope reads the total
 * when it is built and subtracts it later. New memory comes from malloc or aligned_alloc, so every
 * delete form releases it with free.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports sanitizers through __has_feature and GCC through __SANITIZE_ADDRESS__ or
// __SANITIZE_THREAD__, so both are checked and either one sets the same macro.
#define AURALITH_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define AURALITH_SANITIZED_ALLOCATOR 1
#endif
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define AURALITH_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define AURALITH_TSAN 1
#endif

// With glibc and no sanitizer, the C allocator itself is replaced (every operator new reaches it
// too); otherwise only operator new counts.
#if defined(__GLIBC__) && ! defined(AURALITH_SANITIZED_ALLOCATOR)
#define AURALITH_COUNT_C_ALLOCATIONS 1
#else
#define AURALITH_COUNT_C_ALLOCATIONS 0
#endif

namespace
{

// Nesting depth of this thread's live scopes. Allocations count only while it is positive, so
// allocations made outside any scope never move the total.
thread_local int armedScopes = 0;
// One running total per thread, shared by all nested scopes, each of which keeps its own start.
// Example: an outer scope starts at 0, an inner one starts three allocations later at 3, and after
// two more the inner reports 2 and the outer 5.
thread_local std::size_t allocations = 0;

#if ! defined(AURALITH_TSAN)
// The work of the replaced allocation functions (ThreadSanitizer's runtime keeps its own).
void noteAllocation() noexcept
{
    if (armedScopes > 0)
        ++allocations;
}

void* allocate (std::size_t size, std::size_t alignment) noexcept
{
    // When malloc itself is replaced it already counts, and this path reaches it through
    // std::malloc or std::aligned_alloc. Counting here as well would count each operator new
    // twice.
    if (! AURALITH_COUNT_C_ALLOCATIONS)
        noteAllocation();
    // A zero-byte new must still return a distinct non-null pointer, so at least one byte is
    // requested.
    if (size == 0)
        size = 1;
    // Alignment 0, used by the plain forms, and any alignment that malloc already guarantees both
    // take the malloc path.
    if (alignment <= alignof (std::max_align_t))
        return std::malloc (size);
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at 64-byte
    // alignment become 128.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc (alignment, rounded);
}

void* allocateOrThrow (std::size_t size, std::size_t alignment)
{
    // Follows the standard operator new contract. On failure it calls the installed new handler,
    // which may free memory, and retries; with no handler it throws bad_alloc.
    for (;;)
    {
        if (void* p = allocate (size, alignment))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}
#endif

} // namespace

#if AURALITH_COUNT_C_ALLOCATIONS
// The C library's own allocator does the work; these only count.
extern "C"
{
    // glibc's internal entry points let these wrappers hand the work on without calling back into
    // the replaced names.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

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
        // An alignment below pointer size, or one that is not a power of two, returns EINVAL
        // before counting, so the call neither counts nor touches *out. A failed allocation counts
        // but leaves *out unchanged.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        noteAllocation();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }
}
#endif

namespace auralith::test
{

// The total is read before the scope is armed, so building the scope adds nothing to its count.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept : start (allocations)
{
    ++armedScopes;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --armedScopes;
}

std::size_t ScopedAllocationCounter::count() const noexcept
{
    return allocations - start;
}

bool ScopedAllocationCounter::countsCAllocations() noexcept
{
    return AURALITH_COUNT_C_ALLOCATIONS != 0;
}

} // namespace auralith::test

// Replacements of the global allocation functions. ThreadSanitizer's runtime defines them itself, so
// under it nothing is counted.
#if ! defined(AURALITH_TSAN)
void* operator new (std::size_t size)
{
    return allocateOrThrow (size, 0);
}
void* operator new[] (std::size_t size) { return allocateOrThrow (size, 0); }
void* operator new (std::size_t size, std::align_val_t al) { return allocateOrThrow (size, static_cast<std::size_t> (al)); }
void* operator new[] (std::size_t size, std::align_val_t al) { return allocateOrThrow (size, static_cast<std::size_t> (al)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, 0); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, 0); }
void* operator new (std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return allocate (size, static_cast<std::size_t> (al));
}
void* operator new[] (std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return allocate (size, static_cast<std::size_t> (al));
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
#endif
