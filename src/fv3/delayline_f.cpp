#include "fv3/delayline_f.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <new>

namespace fv3 {

delayline_f::delayline_f() = default;
delayline_f::~delayline_f() = default;

void delayline_f::mute()
{
    if (size > 0) std::fill_n(buffer.get(), 2 * size, 0.0f);
}

std::int64_t delayline_f::p_(float ms)
{
    const std::int64_t n = truncToInt64(static_cast<double>(ms * sampleRate) * 0.001);
    return primeMode ? nextPrime(n) : n;
}

void delayline_f::setsize(std::int64_t n)
{
    if (n < 1) return;
    const std::int64_t kept = std::min(size, n);
    if (n == size) {
        std::rotate(buffer.get(), buffer.get() + index, buffer.get() + size);
    } else {
        std::unique_ptr<float[]> fresh;
        try {
            if (n > std::numeric_limits<std::int64_t>::max() / 2) throw std::bad_alloc();
            fresh = newSamples(2 * n);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "delayline::setsize(%" PRId64 ") bad_alloc\n", n);
            throw;
        }
        // The most recent inputs are read at index, index + 1, …: keep them in that order at the end
        // of a grown line, or the first n of them in a shrunk one.
        float* const to = fresh.get() + (n - kept);
        for (std::int64_t k = 0; k < kept; ++k) to[k] = buffer[index + k];
        buffer = std::move(fresh);
        size = n;
    }
    std::copy_n(buffer.get(), size, buffer.get() + size);
    index = 0;
}

} // namespace fv3
