#include "fv3/delay_f.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3 {

void delay_f::processBlock(float* x, std::int64_t count) noexcept
{
    if (line.size == 0) return;
    line.walk(count, [x](float* slot, std::int64_t done, std::int64_t length) {
        for (std::int64_t i = 0; i < length; ++i) std::swap(slot[i], x[done + i]);
    });
}

void delay_f::setsize(std::int64_t n)
{
    if (n < 1) return;
    try {
        line.resizeCarrying(n, [](float v) { return v; });
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "delay::setsize(%" PRId64 ") bad_alloc\n", n);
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
