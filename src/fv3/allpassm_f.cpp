#include "fv3/allpassm_f.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <new>

namespace fv3 {

void allpassm_f::processBlock(float* x, const modpoint* p, const float* jitter, float sign, std::int64_t count) noexcept
{
    if (count <= 0) return;
    reserve(count);
    const float g = feedback, d = decay;
    float s = state, gNow = feedbackNow;
    float* const write = cursor;
    if (plainReads()) {
        const float* const read = readOrigin();
        for (std::int64_t i = 0; i < count; ++i) {
            const float* const r = read + i - p[i].whole;
            s = flush(r[-1] + p[i].rest * (r[0] - s));
            gNow = g + sign * jitter[i];
            const float t = s * gNow + x[i];
            write[i] = t;
            x[i] = d * s - t * gNow;
        }
        cursor += count;
        state = s;
        feedbackNow = gNow;
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) x[i] = process(x[i], p[i], sign * jitter[i]);
}

void allpassm_f::setsize(std::int64_t n, std::int64_t mod)
{
    if (n < 1) return;
    mod = std::clamp<std::int64_t>(mod, 0, n);
    if (n + mod != size || mod != modSize) {
        try {
            if (n > std::numeric_limits<std::int64_t>::max() / 4 - slack) throw std::bad_alloc();
            storage = newSamples(n + mod + slack);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "allpassm::setsize(%" PRId64 ") bad_alloc\n", n + mod);
            throw;
        }
        size = n + mod;
        capacity = size + slack;
        modSize = mod;
    }
    depth = static_cast<float>(mod);
    const float keptFeedbackNow = feedbackNow;
    mute();
    feedbackNow = keptFeedbackNow;
}

void allpassm_f::mute() noexcept
{
    if (size > 0) {
        std::fill_n(storage.get(), capacity, 0.0f);
        cursor = storage.get() + size;
    }
    state = 0.0f;
    feedbackNow = feedback;
}

void allpassm_f::rewind() noexcept
{
    std::copy(cursor - size, cursor, storage.get());
    cursor = storage.get() + size;
}

} // namespace fv3
