// Counts heap allocations made by the calling thread while a ScopedAllocationCounter is alive.
//
// Linking the alloc_counter object library into a test executable replaces the global operator
// new/delete (all forms) with versions that count. Counting is per thread: allocations made by other
// threads (a message thread next to an audio thread, say) are never counted. Scopes may nest; each
// reports only what happened since it was created.
//
//     auralith::test::ScopedAllocationCounter allocations;
//     engine.processreplace(inL, inR, outL, outR, 512);
//     EXPECT_EQ(allocations.count(), 0u);
#pragma once

#include <cstddef>

namespace auralith::test {

class ScopedAllocationCounter
{
public:
    /** Starts counting the calling thread's allocations. */
    ScopedAllocationCounter() noexcept;
    /** Stops counting (outer scopes keep counting). */
    ~ScopedAllocationCounter();
    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

    /** Allocations made by this thread since the scope was created. */
    std::size_t count() const noexcept;

private:
    std::size_t start;
};

} // namespace auralith::test
