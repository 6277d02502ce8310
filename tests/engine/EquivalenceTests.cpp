// The engines' block paths (paired tank fronts, four-lane input chains, the early reflections'
// pipelined filters, the target clones) against their per-sample descriptions in ReferenceEngines.h,
// at every rate, room size and block size. Every lane rounds like the scalar code and every sum
// keeps the per-sample order, so the outputs must agree bit for bit.
#include "ReferenceEngines.h"
#include "simd/FlushToZero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using reference::Frame;

struct Signal
{
    explicit Signal (std::size_t n) : left (n, 0.0f),
                                      right (n, 0.0f) {}
    std::vector<float> left, right;
    std::size_t size() const { return left.size(); }
};

/** The input: noise bursts of changing level (the right side different from the left), impulses, a
    few non-finite and subnormal samples (the engines take them as silence), and from 60 % on
    silence, for the tail. */
Signal testInput (std::size_t n)
{
    Signal s (n);
    std::uint32_t x = 12345u;
    const auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return static_cast<float> (x >> 8) / 8388608.0f - 1.0f;
    };
    const std::size_t burst = n / 10;
    for (std::size_t i = 0; i < n * 6 / 10; ++i)
    {
        const float level = (i / burst) % 2 == 0 ? 0.8f : 0.05f;
        s.left[i] = level * next();
        s.right[i] = (i / (burst / 2)) % 3 == 1 ? 0.0f : level * next();
    }
    for (std::size_t i = 0; i < n * 6 / 10; i += burst / 3)
        s.left[i] = 1.0f;
    const std::size_t odd = n / 7;
    s.left[odd] = std::numeric_limits<float>::quiet_NaN();
    s.right[odd + 1] = std::numeric_limits<float>::infinity();
    s.left[odd + 2] = -std::numeric_limits<float>::infinity();
    s.right[odd + 3] = std::numeric_limits<float>::denorm_min();
    return s;
}

/** An engine under test, the reference built from it, and how the plug-in moves its settings
    between blocks (the reference follows). */
struct Subject
{
    virtual ~Subject() = default;
    virtual fv3::revbase_f& engine() = 0;
    virtual Frame reference (Frame in) = 0;
    /** Moves the settings for block number `block`, as the plug-in does between blocks. */
    virtual void moveSettings (std::size_t block) = 0;
};

template <class Engine, class Reference>
struct SubjectOf : Subject
{
    SubjectOf (const std::function<void (Engine&)>& configure, std::function<void (Engine&, std::size_t)> mover)
        : move (std::move (mover))
    {
        configure (e);
        e.mute();
        r = std::make_unique<Reference> (e);
    }
    fv3::revbase_f& engine() override { return e; }
    Frame reference (Frame in) override { return r->process (in); }
    void moveSettings (std::size_t block) override
    {
        move (e, block);
        r->follow (e);
    }

    Engine e;
    std::unique_ptr<Reference> r;
    std::function<void (Engine&, std::size_t)> move;
};

enum class Kind
{
    early, // earlyref_f with a pre-delay
    late, // progenitor2_f as the plug-in runs it, at full modulation
    core, // progenitor2_f with reverb type 30 (progenitor_f's own processing) and a dry delay
};

/** A value that changes from block to block, between lo and hi. */
float wander (std::size_t block, float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float> ((block * 7919u) % 101u) / 100.0f;
}

std::unique_ptr<Subject> makeSubject (Kind kind, float rate, float roomSize)
{
    using reference::EarlyEngine;
    using reference::LateEngine;
    if (kind == Kind::early)
        return std::make_unique<SubjectOf<EarlyEngine, reference::EarlyReference>> (
            [=] (EarlyEngine& e) {
                e.setSampleRate (rate);
                e.setRSFactor (roomSize);
                e.setPreDelay (7.0f);
            },
            [] (EarlyEngine& e, std::size_t block) {
                e.setwidth (wander (block, 0.0f, 1.0f));
                e.setdryr (wander (block + 1, 0.2f, 1.0f));
            });

    const bool core = kind == Kind::core;
    return std::make_unique<SubjectOf<LateEngine, reference::LateReference>> (
        [=] (LateEngine& e) {
            e.setReverbType (core ? 30 : 0);
            e.setSampleRate (rate);
            e.setRSFactor (roomSize);
            // The plug-in's settings at their liveliest: fastest and deepest modulation, most diffusion,
            // the engine's own noise jitters.
            e.setidiffusion1 (0.9f);
            e.setcrossdiffusion (0.9f);
            e.setdecaytime (4.0f);
            e.setbassallpass (200.0f, 0.7f);
            e.setlfofreq (5.0f);
            e.setlfodepth (1.0f);
            e.setcrossmix (0.3f);
            if (core)
                e.setInitialDelay (-37);
        },
        [] (LateEngine& e, std::size_t block) {
            // What the plug-in moves once per chunk, and a decay change now and then.
            e.setlfofreq (wander (block, 0.05f, 5.0f));
            e.setcrossmix (wander (block + 3, 0.0f, 1.0f));
            if (block % 5 == 0)
                e.setdecaytime (wander (block, 0.1f, 10.0f));
        });
}

/** Block sizes of the processreplace calls: `fixed`, or sizes that change every block (fixed = 0). */
std::size_t blockSize (std::size_t fixed, std::size_t block)
{
    static constexpr std::size_t varied[] = { 1, 4096, 2, 31, 3, 255, 64, 257, 17, 1023, 256, 5, 6 };
    return fixed != 0 ? fixed : varied[(block * 5u) % std::size (varied)];
}

/** How a block's modulation is formed ahead of it (see runEngine). */
struct Ahead
{
    bool on = false;
    std::size_t formed = 0; // blocks whose first pass took modulation formed ahead
};

/** Runs the engine over the input in blocks, moving the settings before each block when asked. With
    ahead.on the late engine's modulation of each block's first pass is formed ahead of the block, as
    the plug-in forms it in the early reflections' loop. */
Signal runEngine (Subject& s, Signal in, std::size_t fixed, bool moving, Ahead* ahead = nullptr)
{
    Signal out (in.size());
    for (std::size_t p = 0, block = 0; p < in.size(); ++block)
    {
        const std::size_t n = std::min (blockSize (fixed, block), in.size() - p);
        if (moving)
            s.moveSettings (block);
        if (ahead != nullptr && ahead->on)
        {
            auto& late = dynamic_cast<fv3::progenitor2_f&> (s.engine());
            auto frames = late.modulationAhead (static_cast<std::int64_t> (n));
            for (std::int64_t i = 0; i < static_cast<std::int64_t> (n); ++i)
                frames (i);
            late.useModulationAhead (frames);
            ahead->formed += frames.count > 0 ? 1 : 0;
        }
        s.engine().processreplace (in.left.data() + p, in.right.data() + p, out.left.data() + p, out.right.data() + p,
                                   static_cast<std::int64_t> (n));
        p += n;
    }
    return out;
}

/** The same through the reference, sample by sample; the settings move at the same samples. Like the
    engines, the reference runs with flush-to-zero. */
Signal runReference (Subject& s, const Signal& in, std::size_t fixed, bool moving)
{
    const simd::ScopedFlushToZero flushToZero;
    Signal out (in.size());
    for (std::size_t p = 0, block = 0; p < in.size(); ++block)
    {
        const std::size_t n = std::min (blockSize (fixed, block), in.size() - p);
        if (moving)
            s.moveSettings (block);
        for (std::size_t i = p; i < p + n; ++i)
        {
            const Frame y = s.reference ({ in.left[i], in.right[i] });
            out.left[i] = y.left;
            out.right[i] = y.right;
        }
        p += n;
    }
    return out;
}

/** Empty when both signals hold the same bits; else where and by how much they first differ. */
std::string difference (const Signal& expected, const Signal& actual)
{
    std::size_t count = 0, first = expected.size();
    int side = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float a = (c == 0 ? expected.left : expected.right)[i], b = (c == 0 ? actual.left : actual.right)[i];
            if (std::memcmp (&a, &b, sizeof a) != 0)
            {
                if (count++ == 0)
                {
                    first = i;
                    side = c;
                }
            }
        }
    if (count == 0)
        return {};
    std::ostringstream text;
    text.precision (9);
    const float a = (side == 0 ? expected.left : expected.right)[first];
    const float b = (side == 0 ? actual.left : actual.right)[first];
    text << count << " differing samples, the first at " << first << (side == 0 ? " left" : " right") << ": reference "
         << a << ", engine " << b;
    return text.str();
}

void PrintTo (Kind kind, std::ostream* out)
{
    *out << (kind == Kind::early ? "early" : kind == Kind::late ? "late"
                                                                : "core");
}

using Case = std::tuple<Kind, float, float>; // kind, rate, room-size factor

class BlockPaths : public testing::TestWithParam<Case>
{
};

TEST_P (BlockPaths, MatchThePerSampleReference)
{
    const auto [kind, rate, roomSize] = GetParam();
    // Past a renormalisation of the LFOs (10 000 steps) and a new noise table (32 768 samples). Up to
    // 48 kHz that is also long enough for the sound to come round the whole tank (both halves, about
    // 0.65 s at the plug-in's largest room); the higher rates run the same paths with longer
    // elements, and 0.4 s of them keeps the sanitizer run of these cases short.
    const auto length = static_cast<std::size_t> (std::max (40000.0f, 0.4f * rate));
    const Signal in = testInput (length);

    const Signal expected = runReference (*makeSubject (kind, rate, roomSize), in, 1, false);
    for (std::size_t fixed : { 1, 2, 3, 31, 64, 256, 4096, 0 })
    {
        const std::string d = difference (expected, runEngine (*makeSubject (kind, rate, roomSize), in, fixed, false));
        EXPECT_TRUE (d.empty()) << "blocks of " << (fixed != 0 ? std::to_string (fixed) : "varied sizes") << ": " << d;
    }

    // Settings that move between blocks of varied sizes, as the plug-in moves them.
    const Signal moved = runReference (*makeSubject (kind, rate, roomSize), in, 0, true);
    const std::string d = difference (moved, runEngine (*makeSubject (kind, rate, roomSize), in, 0, true));
    EXPECT_TRUE (d.empty()) << "settings moving between blocks: " << d;
}

class ModulationAhead : public testing::TestWithParam<Case>
{
};

// The late engine's modulation of a pass formed ahead of it, frame by frame in another loop, is the
// pass's own: blocks of every size (one pass and several), settings moving between them, past the
// oscillators' renormalisation (where the pass forms its own) and a new noise table. The core's type
// forms nothing ahead.
TEST_P (ModulationAhead, IsThePassOwn)
{
    const auto [kind, rate, roomSize] = GetParam();
    const Signal in = testInput (40000);
    const Signal expected = runReference (*makeSubject (kind, rate, roomSize), in, 0, true);
    Ahead ahead { true };
    const std::string d = difference (expected, runEngine (*makeSubject (kind, rate, roomSize), in, 0, true, &ahead));
    EXPECT_TRUE (d.empty()) << d;
    if (kind == Kind::core)
        EXPECT_EQ (ahead.formed, 0u);
    else
        EXPECT_GT (ahead.formed, 0u);
}

/** Every frame an engine hands on from its output loop, one or four at a time: its index and its two values. */
struct HandedFrames
{
    struct Handed
    {
        std::int64_t index;
        float left, right;
    };
    std::vector<Handed>* handed;

    void operator() (std::int64_t i, simd::float4 out) noexcept
    {
        alignas (16) float v[4];
        out.store (v);
        handed->push_back ({ i, v[0], v[1] });
    }

    void four (std::int64_t i, simd::float4 left, simd::float4 right) noexcept
    {
        alignas (16) float l[4], r[4];
        left.store (l);
        right.store (r);
        for (int k = 0; k < 4; ++k)
            handed->push_back ({ i + k, l[k], r[k] });
    }
};

/** The engine's processreplace that hands its frames on. */
bool processHandingOn (fv3::revbase_f& engine, Signal& in, Signal& out, std::size_t p, std::size_t n, HandedFrames& frames)
{
    float* const inL = in.left.data() + p;
    float* const inR = in.right.data() + p;
    const auto count = static_cast<std::int64_t> (n);
    if (auto* early = dynamic_cast<fv3::earlyref_f*> (&engine))
        return early->processreplace (inL, inR, out.left.data() + p, out.right.data() + p, count, frames);
    return dynamic_cast<fv3::progenitor2_f&> (engine).processreplace (inL, inR, out.left.data() + p, out.right.data() + p, count, frames);
}

class HandedOnFrames : public testing::TestWithParam<Kind>
{
};

// The frames handed on from an engine's output loop are the output, each frame once and in order, for
// every length of call (the early reflections' short, filled and drained pipeline, the late output's
// four-frame steps and tails, with and without mix delays, and several passes), and handing them on
// changes nothing.
TEST_P (HandedOnFrames, AreTheOutputEachOnceInOrder)
{
    const Kind kind = GetParam();
    Signal in = testInput (20000);
    const auto subject = makeSubject (kind, 48000.0f, 1.0f);
    const auto plain = makeSubject (kind, 48000.0f, 1.0f);
    Signal out (in.size()), expected (in.size());
    std::vector<HandedFrames::Handed> handed;
    handed.reserve (8192);
    for (std::size_t p = 0, block = 0; p < in.size(); ++block)
    {
        const std::size_t n = std::min (blockSize (0, block), in.size() - p);
        handed.clear();
        HandedFrames frames { &handed };
        ASSERT_TRUE (processHandingOn (subject->engine(), in, out, p, n, frames));
        plain->engine().processreplace (in.left.data() + p, in.right.data() + p, expected.left.data() + p,
                                        expected.right.data() + p, static_cast<std::int64_t> (n));
        ASSERT_EQ (handed.size(), n) << "block " << block;
        for (std::size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ (handed[i].index, static_cast<std::int64_t> (i)) << "block " << block;
            ASSERT_EQ (std::memcmp (&handed[i].left, &out.left[p + i], sizeof (float)), 0) << "block " << block << ", frame " << i;
            ASSERT_EQ (std::memcmp (&handed[i].right, &out.right[p + i], sizeof (float)), 0) << "block " << block << ", frame " << i;
        }
        p += n;
    }
    EXPECT_TRUE (difference (expected, out).empty()) << difference (expected, out);
}

INSTANTIATE_TEST_SUITE_P (Engines, HandedOnFrames, testing::Values (Kind::early, Kind::late, Kind::core));

// Samples near the largest float overflow the early reflections: the output comes out silent and the
// call says that the frames handed on were not the output.
TEST (EarlyFrames, AnOverflowSilencesTheOutputAndSaysSo)
{
    const auto subject = makeSubject (Kind::early, 48000.0f, 1.0f);
    Signal loud (512);
    std::fill (loud.left.begin(), loud.left.end(), 3.0e38f);
    std::fill (loud.right.begin(), loud.right.end(), -3.0e38f);
    Signal silenced (loud.size());
    std::vector<HandedFrames::Handed> handed;
    HandedFrames frames { &handed };
    EXPECT_FALSE (processHandingOn (subject->engine(), loud, silenced, 0, loud.size(), frames));
    EXPECT_TRUE (std::all_of (silenced.left.begin(), silenced.left.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (silenced.right.begin(), silenced.right.end(), [] (float v) { return v == 0.0f; }));
}

// The rates the plug-in meets; room-size factors at the plug-in's extremes (early 0.12 … 1, late
// 0.25 … 0.95) and beyond them where the late engine leaves its paired and four-lane paths (below
// about 0.16 the tank's modulated allpasses, below about 0.14 the input allpasses read across
// their wrap), and large rooms.
const auto rates = testing::Values (22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f);

std::string caseName (const testing::TestParamInfo<Case>& info)
{
    std::string size = std::to_string (std::get<2> (info.param));
    size = size.substr (0, size.find_last_not_of ('0') + 1);
    if (size.back() == '.')
        size.pop_back();
    for (char& c : size)
        c = c == '.' ? '_' : c;
    return "rate" + std::to_string (static_cast<int> (std::get<1> (info.param))) + "_size" + size;
}

INSTANTIATE_TEST_SUITE_P (Early, BlockPaths, testing::Combine (testing::Values (Kind::early), rates, testing::Values (0.02f, 0.12f, 1.0f, 3.0f)), caseName);
INSTANTIATE_TEST_SUITE_P (Late, BlockPaths, testing::Combine (testing::Values (Kind::late), rates, testing::Values (0.02f, 0.15f, 0.25f, 0.95f, 3.0f)), caseName);
std::string kindAndCaseName (const testing::TestParamInfo<Case>& info)
{
    return (std::get<0> (info.param) == Kind::core ? "core_" : "late_") + caseName (info);
}

INSTANTIATE_TEST_SUITE_P (Modulated, ModulationAhead, testing::Combine (testing::Values (Kind::late, Kind::core), testing::Values (44100.0f, 96000.0f), testing::Values (0.25f, 0.95f)), kindAndCaseName);
INSTANTIATE_TEST_SUITE_P (Core, BlockPaths, testing::Combine (testing::Values (Kind::core), rates, testing::Values (0.02f, 0.15f, 0.25f, 0.95f, 3.0f)), caseName);

} // namespace
