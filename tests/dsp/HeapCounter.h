#pragma once

#include "AllocationCounter.h"

#include <cstddef>

namespace dsptest
{
/** Counts the calling thread's heap allocations while alive: operator new (through the shared
    allocation counter) and the C allocator as well, which JUCE's containers and buffers use. */
class ScopedHeapCounter
{
public:
    ScopedHeapCounter() noexcept;
    ~ScopedHeapCounter();
    ScopedHeapCounter (const ScopedHeapCounter&) = delete;
    ScopedHeapCounter& operator= (const ScopedHeapCounter&) = delete;

    /** Allocations through operator new since the scope began. */
    std::size_t newCount() const noexcept { return newCounter.count(); }

    /** Allocations through malloc, calloc, realloc and the aligned C allocators since the scope
        began (operator new's own requests included). */
    std::size_t cCount() const noexcept;

private:
    auralith::test::ScopedAllocationCounter newCounter;
    std::size_t start;
};
} // namespace dsptest
