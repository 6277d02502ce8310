// Counts heap allocations made by the calling thread while a ScopedAllocationCounter is alive.
//
// Linking the alloc_counter object library into a test executable replaces the C allocator
// (malloc, calloc, realloc and the aligned forms, which JUCE's containers and buffers use) and the
// global operator new/delete, so that every heap allocation is seen. Counting is per thread:
// allocations made by other threads (a message thread next to an audio thread, say) are never
// counted. Scopes may nest; each reports only what happened since it was created.
//
// Under AddressSanitizer or ThreadSanitizer the sanitizer owns the C allocator; then only
// operator new is counted.
//
//     auralith::test::ScopedAllocationCounter allocations;
//     engine.processreplace(inL, inR, outL, outR, 512);
//     EXPECT_EQ(allocations.count(), 0u);
#pragma once

#include <cstddef>

namespace auralith::test
{

class ScopedAllocationCounter
{
public:
    /** Starts counting the calling thread's allocations. */
    ScopedAllocationCounter() noexcept;
    /** Stops counting (outer scopes keep counting). */
    ~ScopedAllocationCounter();
    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations made by this thread since the scope was created. */
    std::size_t count() const noexcept;

    /** True when C allocator calls (malloc and friends) are counted too, not only operator new. */
    static bool countsCAllocations() noexcept;

private:
    std::size_t start;
};

} // namespace auralith::test
