/*
 * Owns equally sized, 32-byte aligned float channels: alloc builds them, mute zeroes them, and
 * free, which the destructor also calls, releases them.
 */
#include "fv3/slot_f.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <new>

namespace fv3
{

namespace
{
constexpr std::align_val_t channelAlignment { 32 };
}

slot_f::~slot_f()
{
    free();
}

void slot_f::alloc (std::int64_t newSize, std::int64_t newChannels)
{
    free();
    if (newSize < 1 || newChannels < 1)
        return;
    try
    {
        // The bounds keep the byte counts given to new within std::ptrdiff_t, so they cannot wrap.
        constexpr auto maxSamples = static_cast<std::int64_t> (std::numeric_limits<std::ptrdiff_t>::max() / sizeof (float));
        constexpr auto maxChannels = static_cast<std::int64_t> (std::numeric_limits<std::ptrdiff_t>::max() / sizeof (float*));
        if (newSize > maxSamples || newChannels > maxChannels)
            throw std::bad_alloc();
        // The pointer array starts all null and channels is set before the loop, so free() in the
        // catch releases exactly the channels already allocated.
        c = new float*[static_cast<std::size_t> (newChannels)]();
        channels = newChannels;
        size = newSize;
        for (std::int64_t ch = 0; ch < newChannels; ++ch)
        {
            // Aligned operator new must be paired with delete at the same alignment, as free()
            // does.
            c[ch] = static_cast<float*> (::operator new (static_cast<std::size_t> (newSize) * sizeof (float), channelAlignment));
            std::fill_n (c[ch], newSize, 0.0f);
        }
    }
    catch (const std::bad_alloc&)
    {
        free();
        std::fprintf (stderr, "slot::alloc(%" PRId64 ", %" PRId64 ") bad_alloc\n", newSize, newChannels);
        throw;
    }
    L = c[0];
    // With a single channel, L and R point to the same samples.
    R = newChannels > 1 ? c[1] : c[0];
}

void slot_f::mute() noexcept
{
    for (std::int64_t ch = 0; ch < channels; ++ch)
        std::fill_n (c[ch], size, 0.0f);
}

void slot_f::free() noexcept
{
    if (c != nullptr)
    {
        for (std::int64_t ch = 0; ch < channels; ++ch)
            if (c[ch] != nullptr)
                ::operator delete (c[ch], channelAlignment);
        delete[] c;
    }
    L = R = nullptr;
    c = nullptr;
    size = 0;
    channels = 0;
}

} // namespace fv3
