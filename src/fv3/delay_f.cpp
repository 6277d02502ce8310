#include "fv3/delay_f.h"
#include "simd/float4.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3
{

SIMD_HOT_LOOP void delay_f::processBlock (float* x, std::int64_t count) noexcept
{
    if (line.size > 0)
        line.delayBlock (x, count);
}

SIMD_HOT_LOOP void delay_f::push (const float* x, std::int64_t count) noexcept
{
    if (line.size <= 0 || count <= 0)
        return;
    if (count > line.size)
    {
        // Only the last `size` inputs stay; the position moves on past the others.
        line.index = (line.index + (count - line.size)) % line.size;
        x += count - line.size;
        count = line.size;
    }
    line.walk (count, [x] (float* slot, std::int64_t at, std::int64_t length) { copySamples (x + at, length, slot); });
}

SIMD_HOT_LOOP void delay_f::peek (float* out, std::int64_t count) const noexcept
{
    const std::int64_t first = std::min (count, line.size - line.index);
    copySamples (line.buffer.get() + line.index, first, out);
    copySamples (line.buffer.get(), count - first, out + first);
}

void delay_f::setsize (std::int64_t n)
{
    if (n < 1)
        return;
    try
    {
        line.resizeCarrying (n, [] (float v) { return v; });
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "delay::setsize(%" PRId64 ") bad_alloc\n", n);
        throw;
    }
}

void delay_f::free() noexcept
{
    line.buffer.reset();
    line.size = 0;
    line.index = 0;
}

} // namespace fv3
