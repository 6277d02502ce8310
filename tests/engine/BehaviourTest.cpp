// Engine behaviour: core equivalence, noise, muting, settings and the mixing paths.
#include "EngineProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

using enginetest::EarlyProbe;
using enginetest::LateProbe;
using enginetest::render;
using enginetest::Stereo;
using enginetest::whiteNoise;

/** A late engine that can start its noise generator from another seed. */
struct ReseededLate : fv3::progenitor2_f
{
    // Writes the engine's noise state directly, so two otherwise identical engines can start their
    // noise from chosen seeds.
    void reseed (std::uint64_t seed) { randomState = seed; }
};

// Type 30 must give bit-identical output to a plain progenitor_f with the same rate, room factor
// and pre-delay. Type 0 must differ, which shows the type switch actually changes the processing.
TEST (LateReverb, TypeThirtyIsTheCoresOwnProcessing)
{
    fv3::progenitor2_f late;
    fv3::progenitor_f core;
    // The loop goes through the shared base type so both engines get exactly the same three
    // settings.
    for (fv3::revbase_f* e : { static_cast<fv3::revbase_f*> (&late), static_cast<fv3::revbase_f*> (&core) })
    {
        e->setSampleRate (44100.0f);
        e->setRSFactor (0.8f);
        e->setPreDelay (3.0f);
    }
    late.setReverbType (30);
    const Stereo in = whiteNoise (20000, 0.5f);
    // Both renders use chunks of 700, so the chunk size cannot account for a difference.
    const Stereo a = render (late, in, 700), b = render (core, in, 700);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);

    late.setReverbType (0);
    EXPECT_NE (render (late, in, 700).left, render (core, in, 700).left);
}

TEST (LateReverb, NoiseActsOnlyThroughTheJitters)
{
    // Each call builds a fresh engine. Only the jitter amounts and the noise seed vary between
    // calls, so any difference in output must come from the noise.
    auto run = [] (float lfoJitter, float feedbackJitter, std::uint64_t seed) {
        ReseededLate e;
        e.setSampleRate (48000.0f);
        e.setlfojitter (lfoJitter);
        e.setfeedbackjitter (feedbackJitter);
        e.reseed (seed);
        return render (e, whiteNoise (40000, 0.5f)).left;
    };
    // With both jitters at zero, seeds 1 and 99 render identically. Each jitter alone makes the
    // seed matter.
    EXPECT_EQ (run (0.0f, 0.0f, 1), run (0.0f, 0.0f, 99));
    EXPECT_NE (run (0.09f, 0.0f, 1), run (0.09f, 0.0f, 99));
    EXPECT_NE (run (0.0f, 0.06f, 1), run (0.0f, 0.06f, 99));
    EXPECT_EQ (run (0.09f, 0.06f, 7), run (0.09f, 0.06f, 7)); // its own generator: every run is the same
}

TEST (LateReverb, MuteRegeneratesTheNoiseAtTheNextSample)
{
    LateProbe e;
    e.setSampleRate (48000.0f);
    const Stereo in = whiteNoise (5000, 0.5f);
    // After 5000 samples the counter reads 32768 - 5000 = 27768: it drops by one for each sample
    // processed.
    const Stereo first = render (e, in);
    EXPECT_EQ (e.noisecounter, 32768 - 5000);

    // Mute zeroes the counter and clears the table, which the test checks at entry 16384. A single
    // sample afterwards refills the table and starts the count again at 32767.
    e.mute();
    EXPECT_EQ (e.noisecounter, 0);
    EXPECT_EQ (e.noisetable.L[16384], 0.0f);
    float l = 0.0f, r = 0.0f, out1 = 0.0f, out2 = 0.0f;
    e.processreplace (&l, &r, &out1, &out2, 1);
    EXPECT_EQ (e.noisecounter, 32767);
    EXPECT_NE (e.noisetable.L[16384], 0.0f);

    // A muted engine behaves as a fresh one.
    e.mute();
    // The muted engine must reproduce the output of the fresh engine exactly, on both sides.
    const Stereo again = render (e, in);
    EXPECT_EQ (again.left, first.left);
    EXPECT_EQ (again.right, first.right);
}

// One sample on an engine with no sample rate set is enough to fill the table. Every entry must
// lie within [-1, 1]. Entry 0 must be exactly 0, and fewer than four entries may be zero in total.
TEST (LateReverb, NoiseTableIsBoundedAndFullyWritten)
{
    LateProbe e;
    float l = 0.0f, r = 0.0f, o1, o2;
    e.processreplace (&l, &r, &o1, &o2, 1);
    int zeros = 0;
    for (int i = 0; i < 32768; ++i)
    {
        EXPECT_LE (std::fabs (e.noisetable.L[i]), 1.0f);
        zeros += e.noisetable.L[i] == 0.0f;
    }
    EXPECT_EQ (e.noisetable.L[0], 0.0f);
    EXPECT_LT (zeros, 4);
}

TEST (LateReverb, CrossFeedActsOnlyThroughTheCrossMix)
{
    // Only the right output is compared. With cross-mix 0, crossdiffusion values of 0.78 and 0.2
    // render the same. With cross-mix 0.4 they differ.
    auto run = [] (float crossmix, float crossdiffusion) {
        fv3::progenitor2_f e;
        e.setSampleRate (48000.0f);
        e.setcrossmix (crossmix);
        e.setcrossdiffusion (crossdiffusion);
        return render (e, whiteNoise (20000, 0.5f)).right;
    };
    EXPECT_EQ (run (0.0f, 0.78f), run (0.0f, 0.2f));
    EXPECT_NE (run (0.4f, 0.78f), run (0.4f, 0.2f));
}

TEST (LateReverb, Setters)
{
    LateProbe e;
    // A diffusion of 0.5 is stored as feedback -0.5 on each of the ten allpasses checked per side.
    // The left side is read through getfeedback and the right through getfeedbacknow.
    e.setidiffusion1 (0.5f);
    EXPECT_EQ (e.getidiffusion1(), 0.5f);
    for (int k = 0; k < 10; ++k)
    {
        EXPECT_EQ (e.inputL[k].getfeedback(), -0.5f);
        EXPECT_EQ (e.inputR[k].getfeedbacknow(), -0.5f);
    }
    e.setcrossdiffusion (0.3f);
    EXPECT_EQ (e.crossR[3].getfeedback(), 0.3f);

    // Each case pairs a setter with its getter through pointers to members, plus the value given
    // and the value expected back. The expected values show the clamping: 30000 becomes 19200 (0.4
    // of 48000) for the output low-pass and 24000 (half of 48000) for the input low-pass. Output
    // bandwidth -1 becomes 0, bass bandwidth 0 becomes 1, and an LFO depth of 1.5 becomes 1.
    struct Case
    {
        void (fv3::progenitor_f::*set) (float);
        float (fv3::progenitor_f::*get)() const noexcept;
        float in;
        float stored;
    };
    const Case cases[] = {
        { &fv3::progenitor_f::setoutputlowpass, &fv3::progenitor_f::getoutputlowpass, 30000.0f, 19200.0f },
        { &fv3::progenitor_f::setoutputbandwidth, &fv3::progenitor_f::getoutputbandwidth, -1.0f, 0.0f },
        { &fv3::progenitor_f::setbassbandwidth, &fv3::progenitor_f::getbassbandwidth, 0.0f, 1.0f },
        { &fv3::progenitor_f::setinputlowpass, &fv3::progenitor_f::getinputlowpass, 30000.0f, 24000.0f },
        { &fv3::progenitor_f::setlfodepth, &fv3::progenitor_f::getlfodepth, 1.5f, 1.0f },
        { &fv3::progenitor_f::setcomblfodepth, &fv3::progenitor_f::getcomblfodepth, -0.5f, 0.0f },
        { &fv3::progenitor_f::setlfofreq, &fv3::progenitor_f::getlfofreq, -3.0f, 0.0f },
        { &fv3::progenitor_f::setcombdelay, &fv3::progenitor_f::getcombdelay, -4.0f, 0.0f },
    };
    // The failure message prints the input, because several cases share the same expected value.
    for (const auto& c : cases)
    {
        (e.*c.set) (c.in);
        EXPECT_EQ ((e.*c.get)(), c.stored) << c.in;
    }
}

TEST (LateReverb, FilterDesignLimits)
{
    // An output low-pass asked for 30 kHz at 48 kHz is the one designed at 19.2 kHz.
    enginetest::CoreProbe a, b;
    // Equal b0 and a2 coefficients show the 30 kHz request is clamped before the filter is
    // designed, not only in the stored value.
    a.setoutputlowpass (30000.0f);
    b.setoutputlowpass (19200.0f);
    EXPECT_EQ (a.outputLowpassL.b0, b.outputLowpassL.b0);
    EXPECT_EQ (a.outputLowpassL.a2, b.outputLowpassL.a2);
    // Bass bandwidth 0 designs with 1 octave; a bass filter at the Nyquist frequency stays usable.
    a.setbassbandwidth (0.0f);
    b.setbassbandwidth (1.0f);
    EXPECT_EQ (a.bassL.a1, b.bassL.a1);
    // 24000 Hz is the Nyquist frequency at the default 48 kHz. Every coefficient must still be
    // finite there.
    a.setbassfreq (24000.0f);
    for (float c : { a.bassL.b0, a.bassL.b1, a.bassL.b2, a.bassL.a1, a.bassL.a2 })
        EXPECT_TRUE (std::isfinite (c));
}

TEST (LateReverb, CombDelayFollowsTheRateOnly)
{
    enginetest::CoreProbe e;
    // A comb delay of 10 gives 487 samples. Halving the room factor leaves that size unchanged.
    e.setcombdelay (10.0f);
    EXPECT_EQ (e.combL.getsize(), 487);
    e.setRSFactor (0.5f);
    EXPECT_EQ (e.combL.getsize(), 487);
}

TEST (Engines, NonPositiveRateOrRoomSizeChangesNothing)
{
    // An engine given invalid values keeps producing exactly what an untouched twin produces.
    const Stereo in = whiteNoise (6000, 0.5f);
    {
        // Both twins first render the same signal so their states match. Then only a receives zero
        // and negative rates and room factors. A later render must match b's exactly, so the
        // invalid calls must not have changed any state that affects the output.
        fv3::progenitor2_f a, b;
        a.setSampleRate (44100.0f);
        b.setSampleRate (44100.0f);
        render (a, in);
        render (b, in);
        a.setSampleRate (0.0f);
        a.setSampleRate (-44100.0f);
        a.setRSFactor (0.0f);
        a.setRSFactor (-1.0f);
        EXPECT_EQ (render (a, in).left, render (b, in).left);
    }
    {
        // The early engine is checked the same way, using its right channel.
        fv3::earlyref_f a, b;
        render (a, in);
        render (b, in);
        a.setSampleRate (0.0f);
        a.setRSFactor (-1.0f);
        EXPECT_EQ (render (a, in).right, render (b, in).right);
    }
}

TEST (Engines, InPlaceProcessingMatches)
{
    for (int which = 0; which < 2; ++which)
    {
        fv3::earlyref_f e1, e2;
        fv3::progenitor2_f l1, l2;
        // which = 0 tests the early engine and which = 1 the late engine. Two separate instances
        // keep the in-place pass independent of the reference render.
        fv3::revbase_f& a = which ? static_cast<fv3::revbase_f&> (l1) : e1;
        fv3::revbase_f& b = which ? static_cast<fv3::revbase_f&> (l2) : e2;
        Stereo in = whiteNoise (3000, 0.5f);
        // render takes the signal by value, so in still holds the original noise for the in-place
        // pass that follows.
        const Stereo expected = render (a, in, 512);
        for (std::size_t p = 0; p < in.size(); p += 512)
        {
            // Chunks are 512 samples except the last one: 3000 - 5 * 512 = 440.
            const auto n = static_cast<std::int64_t> (std::min<std::size_t> (512, in.size() - p));
            // The input and output pointers are the same, so each chunk overwrites its own input.
            b.processreplace (in.left.data() + p, in.right.data() + p, in.left.data() + p, in.right.data() + p, n);
        }
        EXPECT_EQ (in.left, expected.left) << which;
        EXPECT_EQ (in.right, expected.right) << which;
    }
}

TEST (Engines, ChunkSizeDoesNotChangeTheOutput)
{
    const Stereo in = whiteNoise (9000, 0.5f);
    fv3::progenitor2_f a, b;
    fv3::earlyref_f c, d;
    // Very different chunk sizes (1024 against 37, and 1024 against 5) must give identical
    // samples, so no state may depend on where the chunk boundaries fall.
    EXPECT_EQ (render (a, in, 1024).left, render (b, in, 37).left);
    EXPECT_EQ (render (c, in, 1024).right, render (d, in, 5).right);
}

TEST (LateReverb, ChunkSizeDoesNotChangeTheOutputAtAnyRoomSize)
{
    // The tank runs in chunks no longer than delayL4 and delayR3 (both shorter than a block at the
    // smallest room sizes), and delayR4 may be shorter or longer than a chunk.
    struct Case
    {
        float rate, roomSize;
    };
    // The cases range from a 0.02 room at 48 kHz up to a 3.0 room at 96 kHz, with 192 kHz and
    // 22050 Hz at room sizes 1.0 and 0.1.
    const Case cases[] = { { 48000.0f, 1.0f }, { 192000.0f, 1.0f }, { 22050.0f, 0.1f }, { 48000.0f, 0.02f }, { 96000.0f, 3.0f } };
    const Stereo in = whiteNoise (6000, 0.5f);
    for (const Case& c : cases)
    {
        // Each chunk size gets a new engine at the same rate and room size. The 37- and 1-sample
        // outputs are then compared with the 1024 one.
        Stereo out[3];
        const std::size_t chunks[3] = { 1024, 37, 1 };
        for (int k = 0; k < 3; ++k)
        {
            fv3::progenitor2_f late;
            late.setSampleRate (c.rate);
            late.setRSFactor (c.roomSize);
            out[k] = render (late, in, chunks[k]);
        }
        for (int k = 1; k < 3; ++k)
        {
            EXPECT_EQ (out[k].left, out[0].left) << c.rate << " " << c.roomSize << " " << chunks[k];
            EXPECT_EQ (out[k].right, out[0].right) << c.rate << " " << c.roomSize << " " << chunks[k];
        }
    }
}

TEST (EarlyReflections, DryPathAndFirstTaps)
{
    // A single left impulse of 1 in 400 samples isolates the dry path from the first reflection.
    EarlyProbe e;
    e.setSampleRate (48000.0f);
    e.setwidth (1.0f); // keep the sides apart
    Stereo in (400);
    in.left[0] = 1.0f;
    const Stereo out = render (e, in);
    EXPECT_EQ (out.left[0], 0.8f); // the dry input at once; every reflection comes later
    EXPECT_EQ (out.right[0], 0.0f);
    // The first left tap (206 samples, gain 0.841) reaches the left output through the wet path.
    float before = 0.0f, around = 0.0f;
    // Samples 100 to 199 must be almost silent. Samples 206 to 214, where the first left tap
    // lands, must exceed 0.1.
    for (int i = 100; i < 200; ++i)
        before = std::max (before, std::fabs (out.left[i]));
    for (int i = 206; i < 215; ++i)
        around = std::max (around, std::fabs (out.left[i]));
    EXPECT_LT (before, 0.01f);
    EXPECT_GT (around, 0.1f);
}

TEST (EarlyReflections, FullWidthKeepsTheSidesApart)
{
    // At width 1 the left output is the same whether the right input is at full level or silent.
    // The default-width engine, by contrast, lets the right input reach the left output.
    auto leftOut = [] (float rightScale) {
        fv3::earlyref_f e;
        e.setwidth (1.0f);
        Stereo in = whiteNoise (8000, 0.5f);
        for (float& v : in.right)
            v *= rightScale;
        return render (e, in).left;
    };
    EXPECT_EQ (leftOut (1.0f), leftOut (0.0f));
    fv3::earlyref_f narrow;
    Stereo in = whiteNoise (8000, 0.5f);
    const auto withRight = render (narrow, in).left;
    // Mute resets the engine's state, so the second render differs only because the right input is
    // now zero.
    narrow.mute();
    for (float& v : in.right)
        v = 0.0f;
    EXPECT_NE (render (narrow, in).left, withRight);
}

TEST (EarlyReflections, ZeroCountLeavesOutputsUntouched)
{
    fv3::earlyref_f e;
    fv3::progenitor2_f l;
    // The outputs are pre-filled with 7. A count of 0 on the early engine, or -3 on the late one,
    // must leave every value untouched.
    float in[4] = { 1, 1, 1, 1 }, outL[4] = { 7, 7, 7, 7 }, outR[4] = { 7, 7, 7, 7 };
    e.processreplace (in, in, outL, outR, 0);
    l.processreplace (in, in, outL, outR, -3);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (outL[i], 7.0f);
        EXPECT_EQ (outR[i], 7.0f);
    }
}

TEST (EarlyReflections, RoomSizeChangeClearsTheReflections)
{
    // Re-sizing mutes everything but the output filters: it leaves the engine as an explicit mute would.
    fv3::earlyref_f resized, muted;
    // Seeds 5 and 6 give two different noise signals: one builds up state, the other is compared
    // after the resize.
    const Stereo before = whiteNoise (4000, 0.5f, 5), after = whiteNoise (3000, 0.5f, 6);
    render (resized, before);
    render (muted, before);
    resized.setRSFactor (0.5f);
    muted.mute();
    muted.setRSFactor (0.5f);
    EXPECT_EQ (render (resized, after).left, render (muted, after).left);
}

TEST (EarlyReflections, NegativeInitialDelayDelaysTheDryInput)
{
    fv3::earlyref_f e;
    // An initial delay of -10 holds back the dry input. The first ten samples are zero, and the
    // 0.8 dry sample appears at index 10.
    e.setInitialDelay (-10);
    Stereo in (20);
    in.left[0] = 1.0f;
    const Stereo out = render (e, in);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (out.left[i], 0.0f) << i;
    EXPECT_EQ (out.left[10], 0.8f);
}

} // namespace

// The twenty input allpasses only diffuse: whatever their feedback, the late tail keeps its energy.
TEST (LateReverb, InputDiffusionKeepsTheTailLevel)
{
    // Each call feeds 24 blocks of 1024 noise samples to fill the tank, then measures 10 silent
    // blocks. The RMS divides by 20480, which is 10 blocks times 1024 samples times two channels.
    auto tailLevel = [] (float diffusion) {
        fv3::progenitor2_f late;
        late.setSampleRate (48000.0f);
        late.setidiffusion1 (diffusion);
        std::vector<float> l (1024), r (1024), outL (1024), outR (1024);
        std::mt19937 random (4);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int b = 0; b < 24; ++b)
        {
            for (int i = 0; i < 1024; ++i)
            {
                l[i] = noise (random);
                r[i] = noise (random);
            }
            late.processreplace (l.data(), r.data(), outL.data(), outR.data(), 1024);
        }
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        double energy = 0.0;
        for (int b = 0; b < 10; ++b)
        {
            late.processreplace (l.data(), r.data(), outL.data(), outR.data(), 1024);
            for (int i = 0; i < 1024; ++i)
                energy += outL[i] * outL[i] + outR[i] * outR[i];
        }
        return std::sqrt (energy / 20480.0);
    };

    const double reference = tailLevel (0.78f);
    // The reference must carry a real tail, or the dB ratio below would mean nothing.
    ASSERT_GT (reference, 0.01);
    // Each diffusion from 0 to 0.9 must keep the tail within ±6 dB of the 0.78 reference.
    for (float diffusion : { 0.0f, 0.3f, 0.57f, 0.9f })
        EXPECT_NEAR (20.0 * std::log10 (tailLevel (diffusion) / reference), 0.0, 6.0) << "input diffusion " << diffusion;
}
