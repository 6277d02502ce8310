// Delay primitives: processing, carry-over on resize, modulation sweep, tap reading.
#include "fv3/allpass2_f.h"
#include "fv3/allpass3_f.h"
#include "fv3/allpass_f.h"
#include "fv3/allpassm_f.h"
#include "fv3/comb_f.h"
#include "fv3/delay_f.h"
#include "fv3/delayline_f.h"
#include "fv3/utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

/** Index of the first sample above 0.5 in the output of `step` fed zeros, or −1. */
std::int64_t firstImpulse (const std::function<float (float)>& step, std::int64_t limit)
{
    // Each index costs one call of step, so the result counts the calls made before the first
    // output above 0.5. The first call counts as 0.
    for (std::int64_t i = 0; i < limit; ++i)
        if (step (0.0f) > 0.5f)
            return i;
    // All limit calls have been made when nothing crossed 0.5, so the element has moved on by
    // limit samples.
    return -1;
}

TEST (FlushRule, ReplacesOnlyNonNormalValues)
{
    struct Case
    {
        float in;
        float out;
    };
    // −2.0e-38 is below the smallest normal float in size only by its sign and stays. 1.0e-40 and
    // −1.0e-45 are subnormal and become 0, as do the infinities and NaN.
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 1.5f, 1.5f },
        { -2.0e-38f, -2.0e-38f },
        { 1.0e-40f, 0.0f },
        { -1.0e-45f, 0.0f },
        { std::numeric_limits<float>::infinity(), 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::max(), std::numeric_limits<float>::max() },
    };
    // The input value is printed on failure, since several cases share an expected 0.
    for (const auto& c : cases)
        EXPECT_EQ (fv3::flush (c.in), c.out) << c.in;
}

TEST (DelayF, DelaysBySize)
{
    fv3::delay_f d;
    // The output on call n is the input of call n − 3. The first three calls return the empty
    // buffer's zeros.
    d.setsize (3);
    std::vector<float> out;
    for (float x : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f })
        out.push_back (d.process (x));
    EXPECT_EQ (out, (std::vector<float> { 0, 0, 0, 1, 2 }));
}

// A 480-sample delay whose 11th next output is an impulse, resized.
TEST (DelayF, ResizeKeepsPendingOutput)
{
    struct Case
    {
        std::int64_t newSize;
        std::int64_t impulseAt;
    };
    // After the impulse, 469 more samples pass, so it would leave after newSize − 470 further
    // calls. 960 gives 490 and 471 gives 1. For 240 it is already older than the new delay, so it
    // is dropped and −1 follows.
    const Case cases[] = { { 960, 490 }, { 480, 10 }, { 240, -1 }, { 471, 1 } };
    for (const auto& c : cases)
    {
        fv3::delay_f d;
        d.setsize (480);
        d.process (1.0f); // the impulse leaves after 480 samples
        for (int i = 0; i < 469; ++i)
            d.process (0.0f);
        // The resize happens with the impulse still pending: 469 samples have followed it in a
        // 480-sample delay.
        d.setsize (c.newSize);
        EXPECT_EQ (d.getsize(), c.newSize);
        // The limit of 2000 exceeds the largest expected index, so a −1 means the impulse was
        // dropped.
        EXPECT_EQ (firstImpulse ([&d] (float x) { return d.process (x); }, 2000), c.impulseAt) << c.newSize;
    }
}

TEST (DelayF, BlockProcessingMatchesSampleProcessing)
{
    // Delays shorter and longer than the block, blocks longer than the room one reserve makes, and taps
    // read in place over a block (what tap(k) reads after each sample).
    for (std::int64_t size : { 1, 2, 7, 300, 1000 })
    {
        fv3::delay_f a, b;
        a.setsize (size);
        b.setsize (size);
        int round = 0;
        constexpr auto room = static_cast<std::size_t> (fv3::linearRing::slack);
        // room + 1500 exceeds the reserved room, so that block is checked only for outputs. room
        // itself is the longest block whose taps are checked.
        for (std::size_t length : { std::size_t { 700 }, room + 1500, std::size_t { 3 }, room, std::size_t { 1 } })
        {
            std::vector<float> block (length);
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<float> (++round * 10000 + static_cast<int> (i) + 1);
            const auto count = static_cast<std::int64_t> (length);
            // Taps are read in place only when the whole block fits in the room reserve makes.
            const bool tapped = count <= fv3::linearRing::slack;
            // k is capped at the delay size, since a tap cannot reach further back than the delay
            // holds.
            const std::int64_t k = std::min<std::int64_t> (size, 5);
            const float* origin = nullptr;
            if (tapped)
            {
                // The origin is taken after reserve and before processBlock, then read after it.
                // The test therefore requires the pointer to stay valid across the block.
                b.reserve (count);
                origin = b.tapOrigin (k);
            }
            std::vector<float> expected, taps;
            for (float x : block)
            {
                expected.push_back (a.process (x));
                // The expected tap sequence is a's tap (k) after each sample, which origin[i] must
                // equal.
                taps.push_back (a.tap (k));
            }
            // processBlock replaces the block with the delay's outputs, in place.
            b.processBlock (block.data(), count);
            EXPECT_EQ (block, expected) << size;
            if (tapped)
            {
                // origin[i] must equal what tap (k) returned after sample i of the sample path.
                EXPECT_EQ (std::vector<float> (origin, origin + count), taps) << size;
            }
        }
    }
}

TEST (DelayF, WritingInPlaceStoresLikeProcessAndPendingReadsItsOutputs)
{
    // An element writes a block at writeCursor() and another reads the delay's outputs at pending():
    // blocks shorter and longer than the delay (whose outputs then include the block's own start).
    for (std::int64_t size : { 1, 2, 7, 300, 1000 })
    {
        fv3::delay_f a, b;
        a.setsize (size);
        b.setsize (size);
        float next = 1.0f;
        for (std::int64_t count : { 3, 700, 1, 1500, 5 })
        {
            std::vector<float> block (static_cast<std::size_t> (count)), expected;
            for (float& v : block)
                v = next++;
            for (float x : block)
                expected.push_back (a.process (x));
            // reserve comes before pending and writeCursor, so both pointers refer to the room
            // just made.
            b.reserve (count);
            // outputs is taken before the block is copied in and is read only after advance. With
            // size 1 and count 3, the outputs are the previous last input followed by block[0] and
            // block[1].
            const float* const outputs = b.pending();
            std::copy (block.begin(), block.end(), b.writeCursor());
            // advance commits the count samples written at writeCursor, as if each had been passed
            // through process.
            b.advance (count);
            EXPECT_EQ (std::vector<float> (outputs, outputs + count), expected) << size << " " << count;
            EXPECT_EQ (b.tap (1), a.tap (1)) << size << " " << count;
            EXPECT_EQ (b.tap (size), a.tap (size)) << size << " " << count;
        }
        // Zeros for size + 3 samples drain both delays, checking that the stored contents match
        // and not just the outputs.
        for (std::int64_t i = 0; i < size + 3; ++i)
            EXPECT_EQ (b.process (0.0f), a.process (0.0f)) << size;
    }
}

TEST (CombF, ForwardMixAddsOrSubtractsTheGainedDelay)
{
    for (std::int64_t size : { 1, 5, 300 })
    {
        fv3::comb_f reference, mixed;
        reference.setsize (size);
        mixed.setsize (size);
        std::vector<float> y (700), gain (700), expected (700);
        for (std::size_t i = 0; i < y.size(); ++i)
        {
            // The 1e30 spike at sample 3 comes back through the delay size samples later, scaled
            // by the gain.
            y[i] = std::sin (0.1f * static_cast<float> (i)) + (i == 3 ? 1.0e30f : 0.0f);
            gain[i] = 0.3f * std::cos (0.01f * static_cast<float> (i));
        }
        // Neither element is reset between the two passes, so the subtracting pass starts from the
        // state the adding pass left in both.
        for (bool subtract : { false, true })
        {
            std::vector<float> block = y;
            for (std::size_t i = 0; i < y.size(); ++i)
            {
                const float e = reference.processForward (y[i]);
                // The expected value is the flushed input plus or minus the gained delayed output
                // of the reference comb.
                expected[i] = fv3::flush (subtract ? y[i] - gain[i] * e : y[i] + gain[i] * e);
            }
            if (subtract)
                mixed.forwardMix<true> (block.data(), gain.data(), static_cast<std::int64_t> (block.size()));
            else
                mixed.forwardMix<false> (block.data(), gain.data(), static_cast<std::int64_t> (block.size()));
            EXPECT_EQ (block, expected) << size << " " << subtract;
        }
    }
}

TEST (Primitives, NonPositiveSizesLeaveElementsUntouched)
{
    for (std::int64_t bad : { 0, -5 })
    {
        fv3::delay_f d;
        d.setsize (5);
        d.process (1.0f);
        // A non-positive size is ignored: the size stays 5 and the pending impulse still leaves
        // after 4 further calls.
        d.setsize (bad);
        EXPECT_EQ (d.getsize(), 5);
        EXPECT_EQ (firstImpulse ([&d] (float x) { return d.process (x); }, 10), 4);

        fv3::comb_f c;
        c.setsize (4);
        c.setsize (bad);
        EXPECT_EQ (c.getsize(), 4);

        fv3::allpass_f a;
        a.setsize (6);
        a.setsize (bad);
        EXPECT_EQ (a.getsize(), 6);

        fv3::allpassm_f m;
        m.setsize (10, 3);
        m.setsize (bad, 3);
        // getsize reports the delay plus the modulation size, 10 + 3.
        EXPECT_EQ (m.getsize(), 13);

        fv3::allpass2_f n;
        n.setsize (5, 7);
        n.setsize (bad, 7);
        n.setsize (5, bad);
        EXPECT_EQ (n.getinnersize(), 5);
        EXPECT_EQ (n.getoutersize(), 7);

        fv3::allpass3_f t;
        t.setsize (8, 2, 5, 6);
        t.setsize (bad, 2, 5, 6);
        t.setsize (8, 2, bad, 6);
        // Bad values for the first, third or fourth size are ignored, and getsize1 stays 8 + 2.
        t.setsize (8, 2, 5, bad);
        EXPECT_EQ (t.getsize1(), 10);
        EXPECT_EQ (t.getsize2(), 5);
        EXPECT_EQ (t.getsize3(), 6);

        fv3::delayline_f l;
        l.setsize (8);
        l.setsize (bad);
        EXPECT_EQ (l.getsize(), 8);
    }
}

TEST (AllpassF, ZeroFeedbackIsAPureDelay)
{
    fv3::allpass_f a;
    a.setsize (4);
    a.setfeedback (0.0f);
    a.process (1.0f);
    // Zero feedback leaves a 4-sample delay. The impulse processed first comes out on the fourth
    // call after it, index 3.
    EXPECT_EQ (firstImpulse ([&a] (float x) { return a.process (x); }, 10), 3);
}

TEST (AllpassF, ResizeSendsContentThroughTheFilter)
{
    // A pending sample b leaves as b − g·(g·b) and keeps its place in the output order.
    fv3::allpass_f a;
    a.setsize (4);
    a.setfeedback (0.5f);
    a.process (1.0f); // stored: 1
    // Growing from 4 to 6 adds two samples to the pending sample's wait, so it leaves at index 5
    // instead of 3.
    a.setsize (6);
    std::vector<float> out;
    for (int i = 0; i < 6; ++i)
        out.push_back (a.process (0.0f));
    // The resize turned the stored 1 into 1 − 0.5·0.5 = 0.75. The output pass gives 0.75·(1 −
    // 0.25) = 0.5625.
    EXPECT_FLOAT_EQ (out[5], 0.5625f); // 0.75 stored, and one more pass through the allpass
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (out[i], 0.0f);
}

TEST (AllpassF, BlockProcessingMatchesSampleProcessing)
{
    // Delays shorter than four samples (no four-sample steps), blocks longer than the room one reserve
    // makes, and a shrink and a growth between blocks, which keep the newest pending samples.
    constexpr auto room = static_cast<std::size_t> (fv3::linearRing::slack);
    for (std::int64_t size : { 1, 3, 4, 7, 300 })
    {
        fv3::allpass_f a, b;
        for (auto* e : { &a, &b })
        {
            e->setsize (size);
            e->setfeedback (0.6f);
        }
        int round = 0;
        for (std::size_t length : { std::size_t { 700 }, room + 1500, std::size_t { 3 }, room, std::size_t { 1 }, std::size_t { 37 } })
        {
            std::vector<float> block (length), expected;
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = std::sin (0.01f * static_cast<float> (++round));
            for (float x : block)
                expected.push_back (a.process (x));
            b.processBlock (block.data(), static_cast<std::int64_t> (length));
            EXPECT_EQ (block, expected) << size << " " << length;
            // Both elements are resized the same way between blocks, so their states must remain
            // equal for the next block to match.
            if (length == 3)
                for (auto* e : { &a, &b })
                    e->setsize (std::max<std::int64_t> (1, size / 2));
            if (length == 1)
                for (auto* e : { &a, &b })
                    e->setsize (size + 5);
        }
    }
}

TEST (CombF, DampedCombFeedsBackThroughItsLowpass)
{
    fv3::comb_f c;
    c.setsize (2);
    c.setfeedback (0.5f);
    c.setdamp (0.0f);
    std::vector<float> out;
    for (float x : { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f })
        out.push_back (c.process (x));
    // With damping 0 the low-pass passes its input unchanged. The impulse comes out after 2
    // samples and returns every 2 samples at half the level.
    EXPECT_EQ (out, (std::vector<float> { 0, 0, 1, 0, 0.5f, 0 }));
}

/** Delay seen by an allpassm_f with a constant modulation: the output sample where an impulse's
    feed-forward echo arrives (feedback 0 makes the element a pure modulated delay). */
std::int64_t modulatedDelay (float m)
{
    fv3::allpassm_f a;
    // A delay of 100 with modulation size 32 sweeps from 100 − 32 = 68 to 100 + 32 = 132.
    a.setsize (100, 32);
    a.setfeedback (0.0f);
    a.setdecay (1.0f);
    const fv3::modpoint p = a.modulate (m);
    // The impulse is fed on the first call, so the loop's index equals the delay the echo took.
    a.process (1.0f, p, 0.0f);
    for (std::int64_t i = 1; i < 400; ++i)
        if (a.process (0.0f, p, 0.0f) > 0.5f)
            return i;
    return -1;
}

TEST (AllpassmF, ModulationSweepsTheDelay)
{
    EXPECT_EQ (modulatedDelay (0.0f), 100);
    EXPECT_EQ (modulatedDelay (1.0f), 132);
    EXPECT_EQ (modulatedDelay (-1.0f), 68);
    // Values beyond the range are limited to it.
    EXPECT_EQ (modulatedDelay (7.0f), 132);
    // NaN gives the shortest delay, the same as −1, rather than the rest delay of 100.
    EXPECT_EQ (modulatedDelay (std::numeric_limits<float>::quiet_NaN()), 68);
}

TEST (AllpassmF, DepthIsLimitedToTheDelay)
{
    fv3::allpassm_f a;
    a.setsize (10, 50);
    // The requested modulation size 50 is limited to the delay 10, so the total size is 20.
    EXPECT_EQ (a.getsize(), 20);
    EXPECT_EQ (a.getmodsize(), 10);
    EXPECT_EQ (a.getdepth(), 10.0f);
    // The full sweep stays inside the buffer.
    a.setfeedback (0.7f);
    a.setdecay (1.0f);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE (std::isfinite (a.process (1.0f, a.modulate (i % 2 ? 1.0f : -1.0f), 0.0f)));
}

TEST (AllpassmF, BlockProcessingMatchesSampleProcessing)
{
    fv3::allpassm_f a, b;
    for (auto* e : { &a, &b })
    {
        e->setsize (37, 5);
        e->setfeedback (-0.6f);
        e->setdecay (0.9f);
    }
    constexpr int n = 90;
    fv3::modpointArrays<n> points;
    std::vector<float> jitter (n), x (n), expected (n);
    for (int i = 0; i < n; ++i)
    {
        // out () sets modpoints that in () then reads in the same order.
        points.out().set (i, a.modulate (std::sin (0.1f * static_cast<float> (i))));
        jitter[i] = 0.01f * std::cos (0.3f * static_cast<float> (i));
        x[i] = (i % 13 == 0) ? 1.0f : 0.0f;
        // The sample path negates each jitter value. The block path gets the jitter array with a
        // factor of −1.0f, which must give the same results.
        expected[i] = a.process (x[i], points.in()[i], -jitter[i]);
    }
    b.processBlock (x.data(), points.in(), jitter.data(), -1.0f, n);
    EXPECT_EQ (x, expected);
    // The current feedback, moved by jitter, must also end equal on both elements.
    EXPECT_EQ (b.getfeedbacknow(), a.getfeedbacknow());
}

TEST (AllpassmF, TracksInOneSweepMatchTheOffsetOfEachValue)
{
    // Every target of one sweep, whatever its neighbours' signs and depths, must give exactly the
    // offsets of modulateDepth, including the clamp, the longest-delay adjustment and the tail that
    // is not a multiple of four.
    constexpr int n = 203;
    std::vector<float> m (n);
    for (int i = 0; i < n; ++i)
        m[(size_t) i] = 1.3f * std::sin (0.07f * static_cast<float> (i)) + (i % 17 == 0 ? 1.0e-30f : 0.0f);
    m[5] = 1.0f;
    m[6] = -1.0f;
    m[7] = std::numeric_limits<float>::quiet_NaN();
    m[8] = std::numeric_limits<float>::infinity();
    const struct
    {
        float depth, sign;
    } targets[] = { { 7.25f, 1.0f }, { 0.5f, 1.0f }, { 31.0f, 1.0f }, { 7.25f, -1.0f }, { 0.0f, -1.0f }, { 1234.5f, -1.0f }, { 3.0f, 0.5f }, { 1.0f, 1.0f } };
    std::vector<fv3::modpointArrays<n>> out (std::size (targets));
    std::vector<fv3::allpassm_f::modTarget> requests;
    for (size_t k = 0; k < std::size (targets); ++k)
        requests.push_back ({ targets[k].depth, targets[k].sign, out[k].out() });
    // One call fills all eight tracks from the same modulation values.
    fv3::allpassm_f::modulateTracks (m.data(), n, requests.data(), (int) requests.size());
    for (size_t k = 0; k < std::size (targets); ++k)
        for (int i = 0; i < n; ++i)
        {
            // Each expected point is computed separately from the target's depth and the value
            // times its sign, here including a sign of 0.5.
            const auto expected = fv3::allpassm_f::modulateDepth (targets[k].depth, targets[k].sign * m[(size_t) i]);
            const auto got = out[k].in()[i];
            // ASSERT ends the test at the first mismatch instead of reporting every one of 203 × 8
            // points.
            ASSERT_EQ (got.whole, expected.whole) << "target " << k << ", value " << i;
            ASSERT_EQ (got.frac, expected.frac) << "target " << k << ", value " << i;
            ASSERT_EQ (got.rest, expected.rest) << "target " << k << ", value " << i;
        }
}

TEST (Allpass2F, OuterLoopRunsThroughInnerAllpassAndDelay)
{
    // With the inner allpass reduced to a delay (feedback 0), the outer echo takes inner + outer samples.
    fv3::allpass2_f a;
    a.setsize (3, 5);
    a.setinnerfeedback (0.0f);
    a.setouterfeedback (0.5f);
    a.setinnerdecay (1.0f);
    a.setouterdecay (1.0f);
    std::vector<float> out { a.process (1.0f) };
    for (int i = 0; i < 10; ++i)
        out.push_back (a.process (0.0f));
    // The immediate output is the feed-forward term, −0.5 times the input.
    EXPECT_FLOAT_EQ (out[0], -0.5f);
    // The outer echo arrives after 3 + 5 = 8 samples, at 1 − 0.5² = 0.75.
    EXPECT_FLOAT_EQ (out[8], 0.75f); // 3 + 5 samples later: (1 − g²)
    for (int i : { 1, 2, 3, 4, 5, 6, 7 })
        EXPECT_EQ (out[i], 0.0f) << i;
}

TEST (Allpass3F, EchoTakesAllThreeDelaysAtRestModulation)
{
    // All feedbacks 0: the signal runs through buffer1 (N1 at m = 0), buffer2 and buffer3 in turn.
    fv3::allpass3_f a;
    a.setsize (6, 2, 4, 5);
    for (auto set : { &fv3::allpass3_f::setdecay1, &fv3::allpass3_f::setdecay2, &fv3::allpass3_f::setdecay3 })
        (a.*set) (1.0f);
    const fv3::modpoint p = a.modulate (0.0f);
    a.process (1.0f, p);
    std::int64_t arrival = -1;
    for (std::int64_t i = 1; i < 40 && arrival < 0; ++i)
        if (a.process (0.0f, p) > 0.5f)
            arrival = i;
    // At rest modulation buffer1 gives 6 of its 8 samples, so the echo needs 6 + 4 + 5 = 15
    // samples.
    EXPECT_EQ (arrival, 6 + 4 + 5);
}

namespace
{

/** A test signal of n samples: impulses every 17 samples over a slow sine. */
std::vector<float> impulsesOverSine (int n)
{
    std::vector<float> x (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t> (i)] = (i % 17 == 0) ? 1.0f : 0.1f * std::sin (0.37f * static_cast<float> (i));
    return x;
}

} // namespace

TEST (NestedAllpasses, BlockProcessingMatchesSampleProcessing)
{
    // Buffers long enough for four samples at a time and too short for it (and, for the double-nested
    // allpass, no modulation depth: the older buffer1 sample is then the newest). Each block is run
    // after a first one, and its taps are read in place over it.
    constexpr int n = 300;
    const std::vector<float> x = impulsesOverSine (n);
    struct Nested
    {
        std::int64_t inner, outer;
    };
    // {3, 2} and {4, 9} include buffers too short for four-sample steps, while {23, 11} is long
    // enough.
    for (const Nested c : { Nested { 23, 11 }, Nested { 3, 2 }, Nested { 4, 9 } })
    {
        fv3::allpass2_f a, b;
        for (auto* e : { &a, &b })
        {
            e->setsize (c.inner, c.outer);
            e->setinnerfeedback (0.5f);
            e->setouterfeedback (-0.4f);
            e->setinnerdecay (0.95f);
            e->setouterdecay (0.9f);
        }
        // Taps at the newest position, a middle one and the full inner length.
        const std::int64_t ks[] = { 1, std::min<std::int64_t> (5, c.inner), c.inner };
        // The second round starts from the state the first left in both elements.
        for (int round = 0; round < 2; ++round)
        {
            std::vector<float> expected, block = x;
            std::vector<std::vector<float>> taps (6);
            for (float v : x)
            {
                expected.push_back (a.process (v));
                for (int t = 0; t < 3; ++t)
                {
                    taps[t].push_back (a.innerTap (ks[t]));
                    // Outer taps are capped at the outer size.
                    taps[3 + t].push_back (a.outerTap (std::min (ks[t], c.outer)));
                }
            }
            // reserve (n) comes before the origins are taken, and they are read after
            // processBlock.
            b.reserve (n);
            std::vector<const float*> origins;
            for (int t = 0; t < 3; ++t)
                origins.push_back (b.innerTapOrigin (ks[t]));
            for (int t = 0; t < 3; ++t)
                origins.push_back (b.outerTapOrigin (std::min (ks[t], c.outer)));
            b.processBlock (block.data(), n);
            EXPECT_EQ (block, expected) << c.inner << " " << c.outer;
            for (std::size_t t = 0; t < origins.size(); ++t)
                EXPECT_EQ (std::vector<float> (origins[t], origins[t] + n), taps[t]) << c.inner << " " << c.outer << " tap " << t;
        }
    }

    struct DoubleNested
    {
        std::int64_t n1, mod, n2, n3;
    };
    // {5, 0, 3, 2} has no modulation depth, where the older buffer1 sample is the newest.
    for (const DoubleNested c : { DoubleNested { 29, 6, 13, 17 }, DoubleNested { 5, 0, 3, 2 }, DoubleNested { 9, 2, 4, 4 } })
    {
        fv3::allpass3_f a, b;
        for (auto* e : { &a, &b })
        {
            e->setsize (c.n1, c.mod, c.n2, c.n3);
            e->setfeedback1 (0.3f);
            e->setfeedback2 (-0.5f);
            e->setfeedback3 (0.45f);
            e->setdecay1 (0.97f);
            e->setdecay2 (0.96f);
            e->setdecay3 (0.95f);
        }
        fv3::modpointArrays<n> points;
        for (int i = 0; i < n; ++i)
            points.out().set (i, a.modulate (std::sin (0.05f * static_cast<float> (i)) * 1.2f));
        const std::int64_t size1 = a.getsize1();
        // The tap reaches across size1, which includes the modulation size.
        const std::int64_t k1[] = { 1, std::min<std::int64_t> (7, size1), size1 };
        for (int round = 0; round < 2; ++round)
        {
            std::vector<float> expected, block = x;
            std::vector<std::vector<float>> taps (5);
            for (int i = 0; i < n; ++i)
            {
                expected.push_back (a.process (x[static_cast<std::size_t> (i)], points.in()[i]));
                for (int t = 0; t < 3; ++t)
                    taps[t].push_back (a.tap1 (k1[t]));
                taps[3].push_back (a.tap2 (c.n2));
                taps[4].push_back (a.tap3 (1));
            }
            b.reserve (n);
            std::vector<const float*> origins;
            for (int t = 0; t < 3; ++t)
                origins.push_back (b.tap1Origin (k1[t]));
            origins.push_back (b.tap2Origin (c.n2));
            origins.push_back (b.tap3Origin (1));
            b.processBlock (block.data(), points.in(), n);
            EXPECT_EQ (block, expected) << c.n1 << " " << c.mod;
            for (std::size_t t = 0; t < origins.size(); ++t)
                EXPECT_EQ (std::vector<float> (origins[t], origins[t] + n), taps[t]) << c.n1 << " " << c.mod << " tap " << t;
        }
    }
}

TEST (NestedAllpasses, BlocksLongerThanTheRoomReservedMatchSampleProcessing)
{
    // n exceeds the room one reserve makes by 1500, so the blocks are checked without tap origins.
    constexpr int n = static_cast<int> (fv3::linearRing::slack) + 1500;
    const std::vector<float> x = impulsesOverSine (n);
    fv3::allpass2_f a, b;
    fv3::allpass3_f c, d;
    for (auto* e : { &a, &b })
    {
        e->setsize (23, 11);
        e->setinnerfeedback (0.5f);
        e->setouterfeedback (-0.4f);
    }
    for (auto* e : { &c, &d })
    {
        e->setsize (29, 6, 13, 17);
        e->setfeedback1 (0.3f);
        e->setfeedback3 (0.45f);
    }
    // The modpoint arrays for n points are kept on the heap rather than the stack.
    const auto points = std::make_unique<fv3::modpointArrays<n>>();
    for (int i = 0; i < n; ++i)
        points->out().set (i, c.modulate (std::sin (0.01f * static_cast<float> (i))));
    std::vector<float> expected2, expected3, block2 = x, block3 = x;
    for (int i = 0; i < n; ++i)
    {
        expected2.push_back (a.process (x[static_cast<std::size_t> (i)]));
        expected3.push_back (c.process (x[static_cast<std::size_t> (i)], points->in()[i]));
    }
    b.processBlock (block2.data(), n);
    d.processBlock (block3.data(), points->in(), n);
    EXPECT_EQ (block2, expected2);
    EXPECT_EQ (block3, expected3);
}

TEST (DelaylineF, ReturnsInputOfSizeSamplesAgoAndReadsTaps)
{
    fv3::delayline_f line;
    line.setsize (8);
    for (int i = 1; i <= 20; ++i)
    {
        const float out = line.process (static_cast<float> (i));
        // The first 8 outputs are zeros, and after that each output is the input from 8 calls
        // earlier.
        EXPECT_EQ (out, i <= 8 ? 0.0f : static_cast<float> (i - 8)) << i;
    }
    // tap (0) is the newest input, and tap (k) the input k calls earlier.
    EXPECT_EQ (line.tap (0), 20.0f);
    EXPECT_EQ (line.tap (3), 17.0f);
    EXPECT_EQ (line.tap (7), 13.0f);
}

TEST (DelaylineF, ResizeKeepsMostRecentInputsInOrder)
{
    struct Case
    {
        std::int64_t newSize;
        std::vector<float> firstOutputs;
    };
    // Fed 1 … 10 into a line of 8: the most recent are 10, 9, …, 3; the oldest kept leaves first.
    const Case cases[] = {
        { 12, { 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0 } },
        { 8, { 3, 4, 5, 6, 7, 8, 9, 10 } },
        { 4, { 7, 8, 9, 10 } },
    };
    for (const auto& c : cases)
    {
        fv3::delayline_f line;
        // Fed 1 to 10, a line of 8 keeps 3 to 10.
        line.setsize (8);
        for (int i = 1; i <= 10; ++i)
            line.process (static_cast<float> (i));
        line.setsize (c.newSize);
        std::vector<float> out;
        for (std::size_t i = 0; i < c.firstOutputs.size(); ++i)
            out.push_back (line.process (0.0f));
        // Growing to 12 outputs the kept 8 first and then four zeros. Shrinking to 4 keeps only 7
        // to 10.
        EXPECT_EQ (out, c.firstOutputs) << c.newSize;
        // The last input was 0, so the newest tap reads 0.
        EXPECT_EQ (line.tap (0), 0.0f);
    }
}

TEST (DelaylineF, LengthInMilliseconds)
{
    fv3::delayline_f line;
    line.setSampleRate (48000.0f);
    line.setPrimeMode (false);
    // 10 ms at 48000 Hz is 480 samples.
    EXPECT_EQ (line.p_ (10.0f), 480);
    line.setPrimeMode (true);
    // In prime mode 480 becomes the next prime, 487.
    EXPECT_EQ (line.p_ (10.0f), 487);
    // 0 ms is 0 samples, and nextPrime (0) counts 1 as prime, so the result is 1.
    EXPECT_EQ (line.p_ (0.0f), 1);
}

TEST (PrimeSearch, CountsOneAsPrime)
{
    struct Case
    {
        std::int64_t n;
        std::int64_t prime;
    };
    // The result is the smallest prime not below n, with 1 counted as prime, so 0 and 1 give 1 and
    // a prime such as 239 maps to itself.
    const Case cases[] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 5 }, { 8, 11 }, { 9, 11 }, { 25, 29 }, { 239, 239 }, { 240, 241 }, { 1056, 1061 } };
    for (const auto& c : cases)
        EXPECT_EQ (fv3::nextPrime (c.n), c.prime) << c.n;
}

// Allocation failures: one message line, the failure passed on, the element unchanged.
TEST (Primitives, OverflowingSizeIsAnAllocationFailure)
{
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2;
    struct Case
    {
        std::string message;
        std::function<void()> resize;
        std::function<std::int64_t()> size;
    };
    fv3::delay_f d;
    fv3::comb_f c;
    fv3::allpass_f a;
    fv3::allpassm_f m;
    fv3::allpass2_f n;
    fv3::allpass3_f t;
    fv3::delayline_f l;
    d.setsize (5);
    c.setsize (5);
    a.setsize (5);
    m.setsize (5, 1);
    n.setsize (5, 6);
    t.setsize (5, 1, 6, 7);
    l.setsize (5);
    const Case cases[] = {
        { "delay::setsize(" + std::to_string (huge) + ") bad_alloc\n", [&] { d.setsize (huge); }, [&] { return d.getsize(); } },
        { "comb::setsize(" + std::to_string (huge) + ") bad_alloc\n", [&] { c.setsize (huge); }, [&] { return c.getsize(); } },
        { "allpass::setsize(" + std::to_string (huge) + ") bad_alloc\n", [&] { a.setsize (huge); }, [&] { return a.getsize(); } },
        { "allpassm::setsize(" + std::to_string (huge + 3) + ") bad_alloc\n", [&] { m.setsize (huge, 3); }, [&] { return m.getsize(); } },
        { "allpass2::setsize(3," + std::to_string (huge) + ") bad_alloc\n", [&] { n.setsize (3, huge); }, [&] { return n.getinnersize(); } },
        { "allpass3::setsize(3,4," + std::to_string (huge) + ") bad_alloc\n", [&] { t.setsize (3, 1, 4, huge); }, [&] { return t.getsize1(); } },
        { "delayline::setsize(" + std::to_string (huge) + ") bad_alloc\n", [&] { l.setsize (huge); }, [&] { return l.getsize(); } },
    };
    for (const auto& k : cases)
    {
        const std::int64_t before = k.size();
        testing::internal::CaptureStderr();
        // The failure is rethrown as std::bad_alloc after the message line is written to stderr.
        EXPECT_THROW (k.resize(), std::bad_alloc);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), k.message);
        // After the failed resize the size must be unchanged.
        EXPECT_EQ (k.size(), before);
    }
}

} // namespace
