#include "fv3/allpassm_f.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3 {

namespace {

/** Samples from..to of allpassm_f::processBlock with the fields in locals: `read` and `write` are the read
    base and the write position at sample 0; with mirror, every write also goes to the guard. */
template <bool mirror>
void runStretch(float* x, const modpoint* p, const float* jitter, float sign, std::int64_t from, std::int64_t to,
                const float* read, float* write, std::int64_t size, float g, float decay, float& s, float& gNow) noexcept
{
    for (std::int64_t i = from; i < to; ++i) {
        const float* const r = read + i - p[i].whole;
        s = flush(r[-1] + p[i].rest * (r[0] - s));
        gNow = g + sign * jitter[i];
        const float t = s * gNow + x[i];
        write[i] = t;
        if constexpr (mirror) write[i + size] = t;
        x[i] = decay * s - t * gNow;
    }
}

} // namespace

void allpassm_f::processBlock(float* x, const modpoint* p, const float* jitter, float sign, std::int64_t count) noexcept
{
    // Stretches end where the read base moves out of the guard, where the write index leaves the mirrored
    // positions, and where either index wraps; inside them no position needs a test.
    const std::int64_t size = line.size;
    float* const buf = line.buffer.get();
    float s = state, gNow = feedbackNow;
    for (std::int64_t done = 0; done < count;) {
        std::int64_t run = std::min({count - done, size - readIndex, size - line.index});
        if (readIndex < guard()) run = std::min(run, guard() - readIndex);
        const bool mirror = line.index < guard();
        if (mirror) run = std::min(run, guard() - line.index);
        const float* const read = buf + readBase() - done;
        float* const write = buf + line.index - done;
        if (mirror)
            runStretch<true>(x, p, jitter, sign, done, done + run, read, write, size, feedback, decay, s, gNow);
        else
            runStretch<false>(x, p, jitter, sign, done, done + run, read, write, size, feedback, decay, s, gNow);
        readIndex = readIndex + run < size ? readIndex + run : readIndex + run - size;
        line.advance(run);
        done += run;
    }
    state = s;
    feedbackNow = gNow;
}

void allpassm_f::setsize(std::int64_t n, std::int64_t mod)
{
    if (n < 1) return;
    mod = std::clamp<std::int64_t>(mod, 0, n);
    if (n + mod != line.size || mod != modSize) {
        try {
            line.buffer = newSamples(n + 3 * mod + 1); // delay plus depth, plus the guard
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "allpassm::setsize(%" PRId64 ") bad_alloc\n", n + mod);
            throw;
        }
        line.size = n + mod;
        modSize = mod;
    }
    depth = static_cast<float>(mod);
    const float keptFeedbackNow = feedbackNow;
    mute();
    feedbackNow = keptFeedbackNow;
}

void allpassm_f::mute() noexcept
{
    if (line.size > 0) std::fill_n(line.buffer.get(), line.size + guard(), 0.0f);
    line.index = 0;
    state = 0.0f;
    readIndex = readStart();
    feedbackNow = feedback;
}

} // namespace fv3
