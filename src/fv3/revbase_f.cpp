/*
 * Implements the state shared by the reverb engines: rate, room-size factor, pre-delay, mix levels
 * and the length rules. A new rate or factor goes through resizeWith to the virtual setFsFactors,
 * so a derived engine re-sizes everything. The base version only re-applies the pre-delay, which
 * re-sizes the four mix delays. processreplace runs the engine's processSamples inside
 * processFrames, whose final check silences a non-finite block and clears state.
 */
#include "fv3/revbase_f.h"

#include "simd/FlushToZero.h"
#include "simd/float4.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fv3
{

namespace
{
/** ln(10), as the level conversions use it. */
constexpr double ln10 = 2.3025851249694824;

float levelToDecibels (float value)
{
    // 20·log10 is computed as 20·ln/ln10, so 0.5 gives about −6.02 dB.
    return value == 0.0f ? 1.0f : static_cast<float> (20.0 * static_cast<double> (std::log (value)) / ln10);
}

float decibelsToLevel (float dB)
{
    return static_cast<float> (std::pow (10.0, dB / 20.0));
}

} // namespace

revbase_f::revbase_f()
{
    setwetr (1.0f);
    setdryr (1.0f);
    setwidth (1.0f);
    primeMode = true;
    muteOnChange = false;
    sampleRate = 48000.0f;
    rsFactor = 1.0f;
    // setPreDelay converts with sampleRate, so the rate is assigned first. A pre-delay of 0 gives
    // an initial delay of 0, which frees all four mix delays.
    setPreDelay (0.0f);
    setReverbType (0);
}

revbase_f::~revbase_f() = default;

void revbase_f::resizeWith (float& field, float value)
{
    // !(value > 0) is also true for NaN, and isfinite rejects infinity, so a bad value changes
    // neither the field nor any size.
    if (! (value > 0.0f) || ! std::isfinite (value))
        return;
    field = value;
    setFsFactors();
    if (muteOnChange)
        mute();
}

void revbase_f::setSampleRate (float fs)
{
    resizeWith (sampleRate, fs);
}

float revbase_f::getSampleRate() const { return sampleRate; }
float revbase_f::getTotalSampleRate() const { return getSampleRate(); }

void revbase_f::setRSFactor (float factor)
{
    resizeWith (rsFactor, factor);
}

float revbase_f::getRSFactor() const { return rsFactor; }
float revbase_f::getTotalFactorFs() const { return getSampleRate() * getRSFactor(); }

void revbase_f::setFsFactors()
{
    // Recomputes the sample count from the stored milliseconds at the new rate: 10 ms is 480
    // samples at 48000 and 960 at 96000.
    setPreDelay (getPreDelay());
}

void revbase_f::setReverbType (unsigned type) { reverbType = type; }
unsigned revbase_f::getReverbType() const { return reverbType; }

void revbase_f::setInitialDelay (std::int64_t n)
{
    initialDelay = n;
    // The milliseconds are rederived from whole samples, so a request for 10.01 ms at 48000
    // (480.48 samples) reads back as 10 ms.
    preDelay = static_cast<float> (n) * 1000.0f / sampleRate;
    // Only one path is delayed at a time; the other one (both for 0) passes straight through.
    if (n > 0)
    {
        wetL.setsize (n);
        wetR.setsize (n);
        dryL.free();
        dryR.free();
    }
    else if (n < 0)
    {
        dryL.setsize (-n);
        dryR.setsize (-n);
        wetL.free();
        wetR.free();
    }
    else
    {
        wetL.free();
        wetR.free();
        dryL.free();
        dryR.free();
    }
}

std::int64_t revbase_f::getInitialDelay() const { return initialDelay; }

void revbase_f::setPreDelay (float ms)
{
    preDelay = ms;
    // The product is formed in float before widening. truncToInt64 cuts toward zero and maps NaN
    // to 0.
    setInitialDelay (truncToInt64 (static_cast<double> (ms * sampleRate) / 1000.0));
}

float revbase_f::getPreDelay() const { return preDelay; }
std::int64_t revbase_f::getLatency() const { return 0; }

void revbase_f::mute()
{
    dryL.mute();
    dryR.mute();
    wetL.mute();
    wetR.mute();
}

void revbase_f::processreplace (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept
{
    processFrames (outL, outR, count, [&] { processSamples (inL, inR, outL, outR, count); });
}

bool revbase_f::keepFiniteOutput (float* outL, float* outR, std::int64_t count) noexcept
{
    // Input enters finite, so only an overflow inside makes a non-finite output; the state it left
    // would stay non-finite.
    if (simd::allFinite (outL, count) && simd::allFinite (outR, count))
        return true;
    // clearAll is virtual, so an engine also clears state beyond the mix delays before the block
    // is zeroed.
    clearAll();
    std::fill_n (outL, count, 0.0f);
    std::fill_n (outR, count, 0.0f);
    return false;
}

void revbase_f::clearAll()
{
    mute();
}

void revbase_f::setwet (float dB)
{
    wet = dB;
    wetr = decibelsToLevel (dB);
    // Only the wet level feeds the width mix, so the dry setters skip update_wet.
    update_wet();
}

float revbase_f::getwet() const { return wet; }

void revbase_f::setwetr (float value)
{
    wetr = value;
    wet = levelToDecibels (value);
    update_wet();
}

float revbase_f::getwetr() const { return wetr; }

void revbase_f::setdry (float dB)
{
    dry = dB;
    dryr = decibelsToLevel (dB);
}

float revbase_f::getdry() const { return dry; }

void revbase_f::setdryr (float value)
{
    dryr = value;
    dry = levelToDecibels (value);
}

float revbase_f::getdryr() const { return dryr; }

void revbase_f::setwidth (float value)
{
    width = value;
    update_wet();
}

float revbase_f::getwidth() const { return width; }
void revbase_f::setPrimeMode (bool mode) { primeMode = mode; }
bool revbase_f::getPrimeMode() const { return primeMode; }
void revbase_f::setMuteOnChange (bool mode) { muteOnChange = mode; }
bool revbase_f::getMuteOnChange() const { return muteOnChange; }

void revbase_f::printconfig()
{
    std::fprintf (stderr, "*** revbase config ***\n");
    std::fprintf (stderr, "Fs = %f[Hz]\n", static_cast<double> (sampleRate));
    std::fprintf (stderr, "Wet %f Dry %f Width %f\n", static_cast<double> (wetr), static_cast<double> (dryr),
                  static_cast<double> (width));
}

void revbase_f::update_wet()
{
    // Width 1 gives wet1 = wetr and wet2 = 0. Width 0 gives wetr/2 for both. Width 0.5 gives 0.75
    // and 0.25 of wetr.
    wet1 = wetr * (width * 0.5f + 0.5f);
    wet2 = wetr * ((1.0f - width) * 0.5f);
}

float revbase_f::limFs2 (float freq)
{
    return clampFloat (freq, 0.0f, getTotalSampleRate() * 0.5f);
}

std::int64_t revbase_f::f_ (std::int64_t length, float factor)
{
    return f_ (static_cast<float> (length), factor);
}

std::int64_t revbase_f::f_ (float length, float factor)
{
    // Length 1000 with factor 1.5 gives 1500. Factor 0.0005 gives 0.5, which truncates to 0 and is
    // raised to 1, so no size comes out 0.
    return std::max<std::int64_t> (truncToInt64 (length * factor), 1);
}

std::int64_t revbase_f::p_ (std::int64_t length, float factor)
{
    return p_ (static_cast<float> (length), factor);
}

std::int64_t revbase_f::p_ (float length, float factor)
{
    const std::int64_t n = f_ (length, factor);
    // For example, 100 becomes 101. With primeMode off, the f_ result is returned unchanged.
    return primeMode ? nextPrime (n) : n;
}

} // namespace fv3
