// Bad input, long loud input, extreme settings and real-time safety of the engines.
#include "AllocationCounter.h"
#include "EngineProbes.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{

using auralith::test::ScopedAllocationCounter;
using enginetest::peak;
using enginetest::render;
using enginetest::Stereo;
using enginetest::whiteNoise;

constexpr float rate = 48000.0f;
constexpr std::size_t second = 48000;

/** The two engines with the settings the plug-in starts with, or with the longest tail it can ask for. */
std::unique_ptr<fv3::revbase_f> makeEngine (bool late, bool longest)
{
    if (late)
    {
        auto e = std::make_unique<fv3::progenitor2_f>();
        e->setSampleRate (rate);
        e->setRSFactor (longest ? 0.95f : 0.565f);
        e->setdecaytime (longest ? 10.0f : 1.2f);
        e->resetdecay();
        e->setbassallpass (200.0f, 0.7f);
        return e;
    }
    auto e = std::make_unique<fv3::earlyref_f>();
    e->setSampleRate (rate);
    e->setRSFactor (longest ? 1.0f : 0.56f);
    return e;
}

TEST (EngineRobustness, PoisonedInputNeverPoisonsTheState)
{
    // Non-finite and subnormal input enters as silence; the largest floats overflow inside the engine.
    const float poisons[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e-40f, -1.0e-45f,
                              std::numeric_limits<float>::max(), -std::numeric_limits<float>::max() };
    for (bool late : { false, true })
    {
        for (float poison : poisons)
        {
            auto engine = makeEngine (late, false);
            Stereo in = whiteNoise (second, 0.5f);
            for (std::size_t i = 20000; i < 20300; ++i)
                in.left[i] = in.right[i] = poison;
            in.left.resize (12 * second, 0.0f);
            in.right.resize (12 * second, 0.0f);
            const Stereo out = render (*engine, in);
            EXPECT_TRUE (std::isfinite (peak (out))) << (late ? "late " : "early ") << poison;
            EXPECT_LT (peak (out, 11 * second), 1e-6f) << (late ? "late " : "early ") << poison;
            // Still alive: new input makes new output.
            EXPECT_GT (peak (render (*engine, whiteNoise (4800, 0.5f, 3))), 0.01f);
        }
    }
}

TEST (EngineRobustness, TailsEndInZerosWhateverTheCallersFloatingPointMode)
{
    // The engines set flush-to-zero themselves: with the caller's denormals on, a dying tail still
    // ends in exact zeros (no subnormal output), and the caller's mode is as it was afterwards.
    for (bool late : { false, true })
    {
        auto engine = makeEngine (late, false);
        Stereo in (20 * second); // long enough to fall below the smallest normal float
        in.left[0] = in.right[0] = 1.0f;
        const unsigned int before = _mm_getcsr();
        _mm_setcsr (before & ~0x8040u); // denormals on
        const Stereo out = render (*engine, in);
        const unsigned int during = _mm_getcsr();
        _mm_setcsr (before);
        EXPECT_EQ (during, before & ~0x8040u) << (late ? "late" : "early");
        std::size_t subnormals = 0;
        for (const auto* side : { &out.left, &out.right })
            for (float v : *side)
                subnormals += std::fpclassify (v) == FP_SUBNORMAL ? 1 : 0;
        EXPECT_EQ (subnormals, 0u) << (late ? "late" : "early");
    }
}

TEST (EngineRobustness, MinutesOfFullScaleNoiseStayBounded)
{
    // Ten minutes of full-scale white noise at the longest decay and the largest room.
    constexpr std::size_t minutes = 10;
    constexpr std::size_t chunk = 1024;
    for (bool late : { false, true })
    {
        auto engine = makeEngine (late, true);
        Stereo in = whiteNoise (chunk * 64, 1.0f, 11);
        Stereo out (chunk);
        float worst = 0.0f;
        const std::size_t chunks = minutes * 60 * static_cast<std::size_t> (rate) / chunk;
        for (std::size_t c = 0; c < chunks; ++c)
        {
            const std::size_t p = (c * 7919 % 64) * chunk; // vary the noise between chunks
            engine->processreplace (in.left.data() + p, in.right.data() + p, out.left.data(), out.right.data(), chunk);
            worst = std::max (worst, peak (out));
        }
        EXPECT_TRUE (std::isfinite (worst)) << (late ? "late" : "early");
        // A 10 s tail builds up: the late output peaks around 100 for full-scale noise.
        EXPECT_LT (worst, 1000.0f) << (late ? "late" : "early");
    }
}

TEST (EngineRobustness, ExtremeRoomSizesStayInsideTheBuffers)
{
    for (float room : { 0.001f, 0.02f, 0.1f, 3.0f })
    {
        for (bool late : { false, true })
        {
            auto engine = makeEngine (late, false);
            engine->setRSFactor (room);
            const Stereo out = render (*engine, whiteNoise (20000, 1.0f));
            EXPECT_TRUE (std::isfinite (peak (out))) << room;
        }
    }
}

TEST (EngineRobustness, ExtremeModulationSettings)
{
    fv3::progenitor2_f e;
    e.setlfojitter (50.0f);
    e.setfeedbackjitter (0.0f);
    e.setlfodepth (1.0f);
    e.setlfofreq (1.0e9f);
    e.setcombdelay (1.0e-3f);
    e.setidiffusion1 (0.0f);
    const Stereo out = render (e, whiteNoise (20000, 1.0f));
    EXPECT_TRUE (std::isfinite (peak (out)));
}

TEST (RealTime, ProcessingNeverAllocates)
{
    const std::int64_t blockSizes[] = { 0, 1, 7, 256, 1024, 4097, 8192 };
    std::vector<float> inL (8192, 0.25f), inR (8192, -0.25f), outL (8192), outR (8192);
    for (int kind = 0; kind < 3; ++kind)
    {
        auto engine = makeEngine (kind != 0, false);
        if (kind == 2)
            engine->setReverbType (30);
        for (std::int64_t n : blockSizes)
        {
            ScopedAllocationCounter allocations;
            engine->processreplace (inL.data(), inR.data(), outL.data(), outR.data(), n);
            EXPECT_EQ (allocations.count(), 0u) << "engine " << kind << ", block " << n;
        }
    }
}

TEST (RealTime, PerChunkSettersAndMuteNeverAllocate)
{
    fv3::progenitor2_f late;
    fv3::earlyref_f early;
    late.setSampleRate (rate);
    early.setSampleRate (rate);
    ScopedAllocationCounter allocations;
    late.setlfofreq (0.7f);
    late.setcrossmix (0.3f);
    late.setidiffusion1 (0.5f);
    late.setcrossdiffusion (0.5f);
    late.setdecaytime (3.0f);
    late.resetdecay();
    late.setlfojitter (0.01f);
    late.setfeedbackjitter (0.02f);
    late.setbassallpass (200.0f, 0.7f);
    late.mute();
    early.mute();
    // Re-applying an unchanged room size re-uses every buffer.
    late.setRSFactor (1.0f);
    early.setRSFactor (1.0f);
    early.setPreDelay (0.0f);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (RealTime, CounterSeesOnlyItsOwnThreadAndScope)
{
    ScopedAllocationCounter outer;
    auto p = std::make_unique<int> (1);
    {
        ScopedAllocationCounter inner;
        auto q = std::make_unique<int> (2);
        EXPECT_EQ (inner.count(), 1u);
    }
    EXPECT_EQ (outer.count(), 2u);
}

} // namespace
