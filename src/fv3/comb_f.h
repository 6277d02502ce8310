// Damped comb filter; the late reverb also uses its buffer as a feed-forward delay.
#pragma once

#include "simd/float4.h"
#include "fv3/utils.h"

namespace fv3
{

class comb_f
{
public:
    /** Damped comb: out = read; the one-pole damping state weighs it in; x plus the
        damped state times the feedback is stored. Requires storage. */
    float process (float x) noexcept
    {
        float* const slot = line.buffer.get() + line.index;
        const float out = *slot;
        lowpassState = out * inputWeight + lowpassState * stateWeight;
        *slot = x + lowpassState * feedback;
        line.index = line.next (line.index);
        return out;
    }

    /** Feed-forward use: outputs the sample stored size samples ago and stores x. Requires storage. */
    float processForward (float x) noexcept
    {
        float* const slot = line.buffer.get() + line.index;
        const float out = *slot;
        *slot = x;
        line.index = line.next (line.index);
        return out;
    }

    /** processForward() over count samples in place. Requires storage. */
    void forwardBlock (float* x, std::int64_t count) noexcept { line.delayBlock (x, count); }

    /** Feed-forward use with a per-sample gain: y[i] = y[i] + gain[i] · processForward(y[i]) (Subtract:
        minus), flushed, over count samples in place. Requires storage. */
    template <bool Subtract>
    void forwardMix (float* y, const float* gain, std::int64_t count) noexcept;

    /** Resizes to n samples; the pending content leaves through the comb (flushed). Sizes below 1 are ignored. */
    void setsize (std::int64_t n);

    /** Zeroes the buffer and the damping state; index 0. */
    void mute() noexcept
    {
        line.clear();
        lowpassState = 0.0f;
    }

    void setfeedback (float v) noexcept { feedback = v; }
    float getfeedback() const noexcept { return feedback; }
    /** Damping d: the previous state is weighted by d and the new sample by 1 − d. */
    void setdamp (float d) noexcept
    {
        stateWeight = d;
        inputWeight = 1.0f - d;
    }
    float getdamp() const noexcept { return stateWeight; }
    std::int64_t getsize() const noexcept { return line.size; }

private:
    ring line;
    float feedback = 0.0f;
    float lowpassState = 0.0f;
    float stateWeight = 0.0f;
    float inputWeight = 0.0f;
};

template <bool Subtract>
void comb_f::forwardMix (float* y, const float* gain, std::int64_t count) noexcept
{
    // Each sample reads its slot before writing it and the positions of a run are distinct, so four
    // samples at a time read nothing the group writes.
    // The mix of one sample, or of four.
    const auto mix = [] (auto in, auto g, auto e) noexcept { return flush (Subtract ? in - g * e : in + g * e); };
    line.walk (count, [y, gain, mix] (float* slot, std::int64_t done, std::int64_t length) {
        float* const x = y + done;
        const float* const g = gain + done;
        std::int64_t i = 0;
        for (; i + 4 <= length; i += 4)
        {
            const float4 e = float4::load (slot + i);
            const float4 in = float4::load (x + i);
            in.store (slot + i);
            mix (in, float4::load (g + i), e).store (x + i);
        }
        for (; i < length; ++i)
        {
            const float e = slot[i];
            const float in = x[i];
            slot[i] = in;
            x[i] = mix (in, g[i], e);
        }
    });
}

} // namespace fv3
