#include "GoldenRenders.h"

#include "FloatModeScope.h"

#include "ParameterIDs.h"
#include "PluginProcessor.h"
#include "fv3/earlyref_f.h"
#include "fv3/progenitor2_f.h"

#include <JuceHeader.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace golden
{
namespace
{
namespace ID = auralith::ParamIDs;

using auralith::test::FloatModeScope;

/** The golden input, `seconds` long: 0.25 s of stereo noise at −12 dBFS, an impulse on each side,
    a loud two-tone burst (it drives the saturator and the ducker), a few non-finite and subnormal
    samples, then silence for the tail. */
Render testSignal (double rate, double seconds)
{
    const auto frames = (size_t) std::lround (rate * seconds);
    Render s { std::vector<float> (frames, 0.0f), std::vector<float> (frames, 0.0f) };
    const auto at = [rate] (double t) { return (size_t) std::lround (rate * t); };

    std::uint32_t x = 2024;
    const auto noise = [&x] {
        x = x * 1664525u + 1013904223u;
        return ((float) (x >> 8) / 8388608.0f - 1.0f) * 0.25f;
    };
    for (size_t i = 0; i < at (0.25) && i < frames; ++i)
    {
        s.left[i] = noise();
        s.right[i] = noise();
    }

    s.left[at (0.26)] = 1.0f;
    s.right[at (0.261)] = 0.5f;

    for (size_t i = at (0.3); i < at (0.4); ++i)
    {
        const auto t = (double) i / rate;
        s.left[i] = (float) (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t));
        s.right[i] = (float) (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * 550.0 * t));
    }

    const auto bad = at (0.45);
    const float quietNaN = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const float leftBad[] = { quietNaN, infinity, 1.0e-40f, -0.0f, 0.5f };
    const float rightBad[] = { -infinity, -1.0e-39f, quietNaN, 0.25f, -0.5f };
    for (size_t k = 0; k < 5; ++k)
    {
        s.left[bad + k] = leftBad[k];
        s.right[bad + k] = rightBad[k];
    }
    return s;
}

/** Runs an engine over `input` in chunks of `chunk` frames (in place when asked); `before(frame)` runs
    before the chunk that starts at that frame. */
Render runEngine (fv3::revbase_f& engine, const Render& input, int chunk, bool inPlace,
                  const std::function<void (size_t)>& before = {})
{
    Render out { input.left, input.right };
    std::vector<float> inL (input.left), inR (input.right);
    for (size_t p = 0; p < inL.size(); p += (size_t) chunk)
    {
        if (before)
            before (p);
        const auto n = (std::int64_t) std::min ((size_t) chunk, inL.size() - p);
        if (inPlace)
            engine.processreplace (out.left.data() + p, out.right.data() + p, out.left.data() + p,
                                   out.right.data() + p, n);
        else
            engine.processreplace (inL.data() + p, inR.data() + p, out.left.data() + p, out.right.data() + p, n);
    }
    return out;
}

/** The late-reverb settings the reverb wrapper derives from a room. */
struct LateRoom
{
    float rate, roomFactor, decay, diffusion, modRate, depth, crossmix;
};

void setUpLate (fv3::progenitor2_f& late, const LateRoom& room)
{
    late.setSampleRate (room.rate);
    late.setRSFactor (room.roomFactor);
    late.setidiffusion1 (room.diffusion);
    late.setcrossdiffusion (room.diffusion);
    late.setdecaytime (room.decay);
    late.resetdecay();
    const auto jitter = juce::jlimit (2.0f, 25.0f, 25.0f - 23.0f * (room.modRate - 0.05f) / 4.95f);
    late.setlfojitter (jitter * 0.001f);
    late.setfeedbackjitter (jitter * 0.001f * 1.618f);
    late.setbassallpass (200.0f, 0.7f);
    late.setlfodepth (room.depth);
    late.setlfofreq (room.modRate);
    late.setcrossmix (room.crossmix);
}

/** The default room ("Classic Room M") as the wrapper hands it to the late reverb. */
LateRoom defaultRoom (float rate)
{
    return { rate, 0.565f, 1.2f, 0.65f * 0.95f * 0.95f, 0.18f, 0.28f, 0.35f };
}

Case earlyCase (std::string name, float rate, float roomFactor, float preDelayMs, int chunk, bool flushDenormals)
{
    return { std::move (name), 0.0f, [=] {
                FloatModeScope mode (flushDenormals);
                fv3::earlyref_f early;
                early.setSampleRate (rate);
                early.setRSFactor (roomFactor);
                early.setPreDelay (preDelayMs);
                const auto input = testSignal (rate, 0.7);
                const auto change = (size_t) (rate * 0.35f);
                return runEngine (early, input, chunk, false, [&, change] (size_t frame) {
                    // A new room size half-way clears the reflections and rescales the taps.
                    if (frame >= change && early.getRSFactor() == roomFactor)
                        early.setRSFactor (roomFactor * 1.3f);
                });
            } };
}

Case lateCase (std::string name, LateRoom room, int chunk, double seconds, bool flushDenormals,
               unsigned reverbType = 0, bool inPlace = false)
{
    return { std::move (name), 0.0f, [=] {
                FloatModeScope mode (flushDenormals);
                fv3::progenitor2_f late;
                setUpLate (late, room);
                late.setReverbType (reverbType);
                const auto input = testSignal (room.rate, seconds);
                const auto resize = (size_t) (room.rate * 0.6f);
                return runEngine (late, input, chunk, inPlace, [&, resize] (size_t frame) {
                    // The wrapper moves the LFO rate once per chunk; a new room size carries
                    // the plain delays' content over.
                    late.setlfofreq (room.modRate + 0.001f * (float) (frame % 7));
                    if (frame >= resize && late.getRSFactor() == room.roomFactor)
                        late.setRSFactor (room.roomFactor * 0.8f);
                });
            } };
}

using Settings = std::vector<std::pair<const char*, float>>;

/** Largest difference allowed in renders through the warmth stage. */
constexpr float warmthTolerance = 1.0e-6f;

void setParameter (AuralithAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The processor in a fresh instance: preset `preset` (−1 keeps the default), the given parameters, then
    `later` from the middle of the render on, in host blocks of `block` frames. */
/** A burst of samples near the largest float in the test signal, from 0.1 s on: it overflows the
    filters and the engines, which must recover. */
void addOverload (Render& s, double rate)
{
    const auto start = (size_t) std::lround (rate * 0.1);
    for (size_t i = start; i < start + 96 && i < s.left.size(); ++i)
    {
        s.left[i] = i % 2 == 0 ? 3.0e38f : -3.0e38f;
        s.right[i] = 1.0e38f;
    }
}

Case processorCase (std::string name, double rate, int block, int preset, Settings settings, Settings later = {},
                    bool overload = false)
{
    // The warmth stage's tanh is a fast approximation within 7.5e-8 of the exact value; through the
    // down-sampling filter and up to +6 dB of output gain that stays below 1e-6 (renders without warmth
    // are bit-exact).
    const auto warm = [] (const Settings& s) {
        for (const auto& [id, value] : s)
            if (std::string (id) == ID::colorWarmth && value > 0.1f)
                return true;
        return false;
    };
    const auto tolerance = warm (settings) || warm (later) ? warmthTolerance : 0.0f;
    return { std::move (name), tolerance, [=] {
                FloatModeScope mode (false);
                AuralithAudioProcessor processor;
                if (preset >= 0)
                    setParameter (processor, ID::verbAlgo, (float) preset);
                for (const auto& [id, value] : settings)
                    setParameter (processor, id, value);
                processor.setRateAndBufferSizeDetails (rate, block);
                processor.prepareToPlay (rate, block);

                auto out = testSignal (rate, 1.2);
                if (overload)
                    addOverload (out, rate);
                const auto frames = out.left.size();
                juce::MidiBuffer midi;
                bool changed = false;
                for (size_t p = 0; p < frames; p += (size_t) block)
                {
                    if (! changed && p >= frames / 2)
                    {
                        for (const auto& [id, value] : later)
                            setParameter (processor, id, value);
                        changed = true;
                    }
                    const auto n = (int) std::min ((size_t) block, frames - p);
                    float* channels[] = { out.left.data() + p, out.right.data() + p };
                    juce::AudioBuffer<float> buffer (channels, 2, n);
                    processor.processBlock (buffer, midi);
                }
                processor.releaseResources();
                return out;
            } };
}
} // namespace

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = [] {
        std::vector<Case> c;
        // Early reflections.
        c.push_back (earlyCase ("early-48k-default", 48000.0f, 0.56f, 0.0f, 1024, false));
        c.push_back (earlyCase ("early-44k-predelay-odd-chunks", 44100.0f, 0.7f, 20.0f, 333, false));
        c.push_back (earlyCase ("early-48k-large-ftz", 48000.0f, 1.0f, 25.0f, 1024, true));
        c.push_back (earlyCase ("early-22k-small", 22050.0f, 0.12f, 3.0f, 7, false));

        // Late reverb.
        c.push_back (lateCase ("late-48k-default", defaultRoom (48000.0f), 1024, 1.0, false));
        c.push_back (lateCase ("late-48k-default-ftz", defaultRoom (48000.0f), 1024, 1.0, true));
        c.push_back (lateCase ("late-44k-large-odd-chunks", { 44100.0f, 0.95f, 3.0f, 0.8f, 0.05f, 0.6f, 0.0f }, 100, 1.0, false));
        c.push_back (lateCase ("late-48k-small-tiny-chunks", { 48000.0f, 0.25f, 0.4f, 0.3f, 5.0f, 1.0f, 1.0f }, 37, 0.8, false));
        c.push_back (lateCase ("late-22k-smallest", { 22050.0f, 0.25f, 0.8f, 0.5f, 1.0f, 0.5f, 0.5f }, 256, 0.8, false));
        c.push_back (lateCase ("late-192k-largest", { 192000.0f, 0.95f, 2.0f, 0.9f, 0.3f, 0.2f, 0.2f }, 1024, 0.7, false));
        c.push_back (lateCase ("late-48k-core-type30", defaultRoom (48000.0f), 1024, 1.0, false, 30));
        c.push_back (lateCase ("late-44k-in-place", defaultRoom (44100.0f), 512, 1.0, false, 0, true));

        // The whole processor: default preset with warmth off and on, other presets and settings, both rates.
        c.push_back (processorCase ("processor-48k-default", 48000.0, 256, -1, {}));
        c.push_back (processorCase ("processor-48k-default-warmth50", 48000.0, 256, -1, { { ID::colorWarmth, 50.0f } }));
        c.push_back (processorCase ("processor-44k-default", 44100.0, 256, -1, {}));
        c.push_back (processorCase ("processor-44k-warmth50-air50-block64", 44100.0, 64, -1,
                                    { { ID::colorWarmth, 50.0f }, { ID::colorAir, 50.0f } }));
        c.push_back (processorCase ("processor-48k-dark-room-focus-block1500", 48000.0, 1500, 8,
                                    { { ID::focusStrength, 60.0f }, { ID::focusRecovery, 50.0f }, { ID::mix, 70.0f } }));
        c.push_back (processorCase ("processor-44k-dense-room-warmth100", 44100.0, 256, 16,
                                    { { ID::colorWarmth, 100.0f }, { ID::outputGain, 6.0f }, { ID::inputGain, -3.0f } }));
        c.push_back (processorCase ("processor-48k-bright-room-automation-block480", 48000.0, 480, 3,
                                    { { ID::colorAir, 100.0f }, { ID::preDelay, 40.0f } },
                                    { { ID::roomSize, 80.0f }, { ID::decay, 3.0f }, { ID::inLoCut, 300.0f }, { ID::width, 20.0f }, { ID::colorAir, 30.0f }, { ID::colorWarmth, 20.0f }, { ID::modRate, 2.0f } }));
        c.push_back (processorCase ("processor-96k-default-warmth30", 96000.0, 256, -1, { { ID::colorWarmth, 30.0f } }));
        c.push_back (processorCase ("processor-48k-overload-burst", 48000.0, 256, -1, {}, {}, true));
        return c;
    }();
    return all;
}
} // namespace golden
