#include "fv3/allpassm_f.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3 {

void allpassm_f::processBlock(float* x, const modpoint* p, const float* jitter, float sign, std::int64_t count) noexcept
{
    // The same steps as process(), with the fields held in locals for the whole block.
    float* const buf = line.buffer.get();
    const std::int64_t size = line.size;
    const float g = feedback;
    const float out = decay;
    std::int64_t w = line.index;
    std::int64_t rd = readIndex;
    float s = state;
    float gNow = feedbackNow;
    for (std::int64_t i = 0; i < count; ++i) {
        gNow = g + sign * jitter[i];
        const std::int64_t r = rd - p[i].whole < 0 ? rd - p[i].whole + size : rd - p[i].whole;
        const std::int64_t r1 = r < 1 ? r - 1 + size : r - 1;
        s = flush(buf[r1] + p[i].rest * (buf[r] - s));
        rd = rd + 1 < size ? rd + 1 : 0;
        const float t = s * gNow + x[i];
        buf[w] = t;
        w = w + 1 < size ? w + 1 : 0;
        x[i] = out * s - t * gNow;
    }
    line.index = w;
    readIndex = rd;
    state = s;
    feedbackNow = gNow;
}

void allpassm_f::setsize(std::int64_t n, std::int64_t mod)
{
    if (n < 1) return;
    mod = std::clamp<std::int64_t>(mod, 0, n);
    try {
        line.reallocate(n + mod);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "allpassm::setsize(%" PRId64 ") bad_alloc\n", n + mod);
        throw;
    }
    modSize = mod;
    depth = static_cast<float>(mod);
    readIndex = readStart();
    state = 0.0f;
}

void allpassm_f::mute() noexcept
{
    line.clear();
    state = 0.0f;
    readIndex = readStart();
    feedbackNow = feedback;
}

} // namespace fv3
