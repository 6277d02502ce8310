#include "fv3/delay_f.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3 {

void delay_f::processBlock(float* x, std::int64_t count) noexcept
{
    if (line.size == 0) return;
    // A delay at least as long as the stretch swaps it with the buffer; a shorter one outputs its whole
    // buffer and then the stretch's own start, and keeps the stretch's end.
    constexpr std::int64_t stretch = 256;
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = std::min(count - done, stretch);
        float* const block = x + done;
        if (line.size >= n) {
            line.walk(n, [block](float* slot, std::int64_t at, std::int64_t length) {
                std::swap_ranges(slot, slot + length, block + at);
            });
        } else {
            float kept[stretch];
            const std::int64_t size = line.size;
            std::copy_n(block + n - size, size, kept);
            std::copy_backward(block, block + n - size, block + n);
            line.walk(size, [block](float* slot, std::int64_t at, std::int64_t length) {
                std::copy_n(slot, length, block + at);
            });
            line.walk(size, [&kept](float* slot, std::int64_t at, std::int64_t length) {
                std::copy_n(kept + at, length, slot);
            });
        }
        done += n;
    }
}

void delay_f::peek(float* out, std::int64_t count) const noexcept
{
    const std::int64_t first = std::min(count, line.size - line.index);
    std::copy_n(line.buffer.get() + line.index, first, out);
    std::copy_n(line.buffer.get(), count - first, out + first);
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
