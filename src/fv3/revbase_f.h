// Abstract base of the reverb engines: sample rate, room-size factor, pre-delay, wet/dry/width mix
// and the rules that turn base-rate lengths into sample counts.
#pragma once

#include "fv3/delay_f.h"
#include "simd/FlushToZero.h"
#include "simd/float4.h"

#include <cstdint>

namespace fv3
{

class revbase_f
{
public:
    revbase_f();
    virtual ~revbase_f();
    revbase_f (const revbase_f&) = delete;
    revbase_f& operator= (const revbase_f&) = delete;

    /** Sets the rate and re-sizes the engine; a rate that is not above 0 (or not finite) is ignored. */
    virtual void setSampleRate (float fs);
    virtual float getSampleRate() const;
    /** Rate for every filter design and every length that does not follow the room size. */
    virtual float getTotalSampleRate() const;
    /** Sets the room-size factor and re-sizes the engine; a factor that is not above 0 (or not finite) is ignored. */
    virtual void setRSFactor (float factor);
    virtual float getRSFactor() const;
    /** Rate for every delay length that follows the room size: rate × room-size factor. */
    virtual float getTotalFactorFs() const;
    /** Recomputes every size and coefficient for the current rate and factor (base: re-applies the pre-delay). */
    virtual void setFsFactors();
    virtual void setReverbType (unsigned type);
    virtual unsigned getReverbType() const;
    /** Delays the wet path by n samples (n > 0) or the dry path by −n samples (n < 0); 0 delays neither. */
    virtual void setInitialDelay (std::int64_t n);
    virtual std::int64_t getInitialDelay() const;
    /** Sets the initial delay in milliseconds (truncated to whole samples). */
    virtual void setPreDelay (float ms);
    virtual float getPreDelay() const;
    /** Always 0: the pre-delay is not reported as latency. */
    virtual std::int64_t getLatency() const;
    /** Clears all signal state (base: the four mix delays). */
    virtual void mute();
    /** Clears every signal state, including any that mute() keeps (base: mute()). */
    virtual void clearAll();
    /** Processes count samples; the output may be the input arrays. Never allocates. Runs with
        flush-to-zero (see simd::ScopedFlushToZero), so the recursions test no value they carry; a
        block whose output came out non-finite (a state that overflowed on huge input) clears every
        state (clearAll) and comes out silent. */
    void processreplace (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept;
    virtual void setwet (float dB);
    virtual float getwet() const;
    virtual void setwetr (float value);
    virtual float getwetr() const;
    virtual void setdry (float dB);
    virtual float getdry() const;
    virtual void setdryr (float value);
    virtual float getdryr() const;
    /** Stereo width of the wet mix, 0 (mono) to 1 (full); not limited. */
    virtual void setwidth (float value);
    virtual float getwidth() const;
    /** Prime mode raises delay sizes to the next prime; takes effect at the next setFsFactors. */
    virtual void setPrimeMode (bool mode);
    virtual bool getPrimeMode() const;
    /** When set, every rate or size change clears all signal state. */
    virtual void setMuteOnChange (bool mode);
    virtual bool getMuteOnChange() const;
    /** Writes the rate and mix levels to the standard error stream. */
    virtual void printconfig();
    /** wet1 = wetr · (width/2 + 1/2), wet2 = wetr · (1 − width)/2. */
    virtual void update_wet();
    /** Limits a filter frequency to [0, getTotalSampleRate() / 2]. */
    virtual float limFs2 (float freq);
    /** trunc(length · factor) in float, at least 1. */
    virtual std::int64_t f_ (std::int64_t length, float factor);
    virtual std::int64_t f_ (float length, float factor);
    /** f_() raised to the next prime (1 counts as prime) in prime mode. */
    virtual std::int64_t p_ (std::int64_t length, float factor);
    virtual std::int64_t p_ (float length, float factor);

protected:
    /** The check that ends processreplace: a block whose count samples of output came out non-finite
        clears every state (clearAll) and comes out silent. Returns whether the output was kept. */
    bool keepFiniteOutput (float* outL, float* outR, std::int64_t count) noexcept;

    /** processreplace around `passes`, a call that processes the count samples and hands every output
        frame to a frame sink: flush-to-zero, then the final check. Returns whether the output was kept
        (when not, the frames handed on were not the output). */
    template <class Passes>
    bool processFrames (float* outL, float* outR, std::int64_t count, Passes passes) noexcept
    {
        if (count <= 0)
            return true;
        const simd::ScopedFlushToZero flushToZero;
        passes();
        return keepFiniteOutput (outL, outR, count);
    }

    /** A frame sink that takes nothing. A frame sink takes the output frames, in order, from the loop
        that produces them, so that a recursion over the output overlaps the engine's last recursions
        instead of running after them: frames(i, out) takes frame i, left and right in lanes 0 and 1;
        frames.four(i, left, right), which the late reverb also calls, takes frames i … i + 3 as the
        four samples of each side. */
    struct noFrames
    {
        void operator() (std::int64_t, simd::float4) noexcept {}
        void four (std::int64_t, simd::float4, simd::float4) noexcept {}
    };

    /** The engine's processing of count samples, called by processreplace. */
    virtual void processSamples (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept = 0;
    /** Stores a new rate or room-size factor (ignored when not above 0 or not finite), re-sizes and,
        with muteOnChange, mutes. */
    void resizeWith (float& field, float value);

    std::int64_t initialDelay = 0;
    delay_f dryL, dryR; // dry delays, used for negative initial delays
    delay_f wetL, wetR; // wet pre-delays
    float sampleRate = 48000.0f;
    float rsFactor = 1.0f;
    float preDelay = 0.0f;
    float wet = 0.0f;
    float wetr = 1.0f;
    float wet1 = 1.0f;
    float wet2 = 0.0f;
    float dry = 0.0f;
    float dryr = 1.0f;
    float width = 1.0f;
    bool primeMode = true;
    bool muteOnChange = false;
    unsigned reverbType = 0;
};

} // namespace fv3
