#include "fv3/allpassm_f.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3 {

void allpassm_f::processBlock(float* x, const modpoint* p, const float* jitter, float sign, std::int64_t count) noexcept
{
    // Once the read index is past 2 · modSize, the two read positions readIndex − whole − 1 and
    // readIndex − whole lie inside the buffer without wrapping; runs there (up to the next wrap of either
    // index) need no index tests. Elsewhere the sample-by-sample step handles the wrapping.
    const std::int64_t size = line.size;
    const std::int64_t wrapFree = 2 * modSize + 1;
    for (std::int64_t done = 0; done < count;) {
        std::int64_t run = std::min({count - done, size - readIndex, size - line.index});
        if (readIndex < wrapFree) {
            run = std::min(run, wrapFree - readIndex);
            for (std::int64_t i = done; i < done + run; ++i) x[i] = process(x[i], p[i], sign * jitter[i]);
        } else {
            float* const buf = line.buffer.get();
            const float* const read = buf + readIndex - done;
            float* const write = buf + line.index - done;
            const float g = feedback, out = decay;
            float s = state, gNow = feedbackNow;
            for (std::int64_t i = done; i < done + run; ++i) {
                const float* const r = read + i - p[i].whole;
                s = flush(r[-1] + p[i].rest * (r[0] - s));
                gNow = g + sign * jitter[i];
                const float t = s * gNow + x[i];
                write[i] = t;
                x[i] = out * s - t * gNow;
            }
            state = s;
            feedbackNow = gNow;
            readIndex = readIndex + run < size ? readIndex + run : readIndex + run - size;
            line.advance(run);
        }
        done += run;
    }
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
