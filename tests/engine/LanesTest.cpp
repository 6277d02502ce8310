// The recursions written once over the sample type: four lanes compute what four single elements
// compute, bit for bit, and the lane helpers load and store the elements' states faithfully.
#include "fv3/allpass2_f.h"
#include "fv3/allpass3_f.h"
#include "fv3/allpass_f.h"
#include "fv3/allpassm_f.h"
#include "fv3/filters.h"
#include "simd/Guarded.h"
#include "simd/float8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace
{

using fv3::float4;

/** The bits of v, every NaN alike (which NaN an operation passes on may depend on operand order). */
std::uint32_t bitsOf (float v)
{
    // NaN is the only value unequal to itself. Every NaN maps to one quiet-NaN pattern, so a lane
    // and its scalar counterpart count as equal whenever both give some NaN, whatever its sign or
    // payload.
    if (v != v)
        return 0x7fc00000u;
    std::uint32_t b;
    // memcpy reads the float's bits without aliasing it as an integer, so zeros of either sign,
    // subnormals and infinities compare by exact pattern.
    std::memcpy (&b, &v, sizeof b);
    return b;
}

// Stores all four lanes to an aligned array and returns one of them; lane must be 0 to 3.
float laneOf (float4 v, int lane)
{
    alignas (16) float l[4];
    v.store (l);
    return l[lane];
}

/** Samples that reach every branch of the flush rule: ordinary, tiny (subnormal results), huge
    (overflow to infinity) and non-finite values. */
std::vector<float> hostileSignal (std::size_t n, unsigned seed)
{
    // A fixed seed makes each signal the same on every run, so a failing sample index can be
    // reproduced.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    const float specials[] = { 1.0e-39f, -3.0e-38f, 3.0e38f, -3.0e38f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f };
    std::vector<float> x (n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = (i % 17 == 16) ? specials[(i / 17) % std::size (specials)] : uniform (rng);
    return x;
}

// Four filters of one kind with different designs; each kind's designs in one table.
void design (fv3::biquad_f* f, int i)
{
    // Even indices get a low-pass with rising cutoff and Q (i = 0: 300 Hz, Q 1; i = 2: 4300 Hz, Q
    // 2). Odd indices get an all-pass (i = 1: 300 Hz; i = 3: 600 Hz). So lanes differ in both kind
    // and coefficients.
    if (i % 2 == 0)
        f->setLPF_RBJ (300.0f + 2000.0f * static_cast<float> (i), 1.0f + 0.5f * static_cast<float> (i), 48000.0f);
    else
        f->setAPF_RBJ (150.0f * static_cast<float> (i + 1), 4.0f, 48000.0f);
}
void design (fv3::firstorder_f* f, int i)
{
    // The four designs are a 500 Hz low-pass, an 80 Hz high-pass, a 6500 Hz low-pass and a 160 Hz
    // high-pass.
    if (i % 2 == 0)
        f->setLPF (500.0f + 3000.0f * static_cast<float> (i), 48000.0f);
    else
        f->setHPF (40.0f * static_cast<float> (i + 1), 48000.0f);
}
// Cutoffs are 5, 12, 19 and 26 Hz at 48 kHz.
void design (fv3::dcblock_f* f, int i) { f->setCutoff (5.0f + 7.0f * static_cast<float> (i), 48000.0f); }

template <class Filter>
class Lanes4 : public ::testing::Test
{
};
using FilterKinds = ::testing::Types<fv3::biquad_f, fv3::firstorder_f, fv3::dcblock_f>;
// Each typed test below runs once for each of the three filter kinds.
TYPED_TEST_SUITE (Lanes4, FilterKinds);

TYPED_TEST (Lanes4, EachLaneComputesItsOwnFilterAndStoresItsState)
{
    TypeParam filters[4], reference[4];
    const auto warmUp = hostileSignal (64, 7);
    for (int i = 0; i < 4; ++i)
    {
        design (&filters[i], i);
        // Filter i is fed warmUp[5i … 5i+19], so filter 0 sees samples 0–19 and filter 3 sees
        // 15–34. The windows overlap but are shifted, and every index stays below 64.
        for (std::size_t k = 0; k < 20; ++k) // a history that differs per filter
            filters[i].process (warmUp[k + 5 * static_cast<std::size_t> (i)]);
        // Each reference copy is taken after the warm-up, so it starts from exactly the state the
        // lanes will load.
        reference[i] = filters[i];
    }

    TypeParam* const pointers[4] = { &filters[0], &filters[1], &filters[2], &filters[3] };
    // From here until store() the filters themselves are not run. The check after store()
    // therefore shows whether the lanes wrote back each filter's state.
    fv3::lanes4<TypeParam> lanes (pointers);
    std::vector<float> in[4];
    for (int i = 0; i < 4; ++i)
        in[i] = hostileSignal (300, 11u + static_cast<unsigned> (i));
    for (std::size_t k = 0; k < 300; ++k)
    {
        const float4 y = lanes.process (float4 (in[0][k], in[1][k], in[2][k], in[3][k]));
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ (bitsOf (laneOf (y, i)), bitsOf (reference[i].process (in[i][k]))) << "lane " << i << ", sample " << k;
    }
    lanes.store();

    // The stored states carry on exactly where the single filters are.
    const auto after = hostileSignal (40, 99);
    // Fresh input checks that every stored state, including the history after the hostile samples,
    // continues exactly like the reference's.
    for (int i = 0; i < 4; ++i)
        for (float x : after)
            ASSERT_EQ (bitsOf (filters[i].process (x)), bitsOf (reference[i].process (x))) << "filter " << i;
}

TYPED_TEST (Lanes4, AFilterInSeveralLanesKeepsItsLowestLane)
{
    TypeParam a, b;
    design (&a, 0);
    design (&b, 1);
    TypeParam referenceA = a, referenceB = b;
    // Filters a and b each sit in two lanes. Lanes 2 and 3 get other input (high and -high). Only
    // if the lowest lane's state (lane 0 for a, lane 1 for b) is the one stored do a and b match
    // references fed low and low * 0.5.
    TypeParam* const pointers[4] = { &a, &b, &a, &b };
    fv3::lanes4<TypeParam> lanes (pointers);
    const auto low = hostileSignal (50, 3), high = hostileSignal (50, 4);
    for (std::size_t k = 0; k < low.size(); ++k)
    {
        lanes.process (float4 (low[k], low[k] * 0.5f, high[k], -high[k]));
        referenceA.process (low[k]);
        referenceB.process (low[k] * 0.5f);
    }
    lanes.store();
    for (float x : { 0.25f, -1.0f, 0.0f, 0.5f })
    {
        EXPECT_EQ (bitsOf (a.process (x)), bitsOf (referenceA.process (x)));
        EXPECT_EQ (bitsOf (b.process (x)), bitsOf (referenceB.process (x)));
    }
}

TEST (ElementSteps, FourLanesRoundLikeOneValue)
{
    // Each step on float4 against the same step on each lane's floats, over hostile values (the flush
    // of either kind, overflow, NaN).
    const auto v = hostileSignal (4 * 12 * 64, 21);
    // The values are laid out by step, then argument (12 per step), then lane. For example, step
    // 1, argument 2, lane 3 is v[(12 + 2) * 4 + 3] = v[59]; 64 steps use all 3072 samples.
    const auto at = [&v] (std::size_t step, int arg, int lane) { return v[(step * 12 + static_cast<std::size_t> (arg)) * 4 + static_cast<std::size_t> (lane)]; };
    const auto vec = [&at] (std::size_t step, int arg) { return float4 (at (step, arg, 0), at (step, arg, 1), at (step, arg, 2), at (step, arg, 3)); };
    for (std::size_t s = 0; s < 64; ++s)
    {
        // state4 starts from argument 9, is updated in place by allpassmStep, and is compared with
        // the scalar state, which starts from the same lane values.
        float4 w4a, w4b, w4c, state4 = vec (s, 9);
        const float4 ap = fv3::allpassStep (vec (s, 0), vec (s, 1), vec (s, 2), w4a);
        const float4 ap2 = fv3::allpass2Step (vec (s, 0), vec (s, 1), vec (s, 2), vec (s, 3), vec (s, 4), vec (s, 5), vec (s, 6), w4b, w4c);
        float4 d3, d2, d1;
        const fv3::allpass3Gains<float4> g4 { vec (s, 3), vec (s, 4), vec (s, 5), vec (s, 6), vec (s, 7), vec (s, 8) };
        const float4 ap3 = fv3::allpass3Step (vec (s, 0), vec (s, 1), vec (s, 2), vec (s, 9), vec (s, 10), vec (s, 11), vec (s, 3), g4, d3, d2, d1);
        float4 wm;
        const float4 apm = fv3::allpassmStep (vec (s, 0), vec (s, 1), vec (s, 2), vec (s, 3), vec (s, 4), vec (s, 5), state4, wm);
        for (int l = 0; l < 4; ++l)
        {
            const auto a = [&] (int arg) { return at (s, arg, l); };
            float wa, wb, wc, e3, e2, e1, wmOne, state = a (9);
            const fv3::allpass3Gains<float> g { a (3), a (4), a (5), a (6), a (7), a (8) };
            // This list and the lanes array below must name the same twelve values in the same
            // order, since value k of one is compared with value k of the other.
            const std::uint32_t expected[] = {
                bitsOf (fv3::allpassStep (a (0), a (1), a (2), wa)),
                bitsOf (wa),
                bitsOf (fv3::allpass2Step (a (0), a (1), a (2), a (3), a (4), a (5), a (6), wb, wc)),
                bitsOf (wb),
                bitsOf (wc),
                bitsOf (fv3::allpass3Step (a (0), a (1), a (2), a (9), a (10), a (11), a (3), g, e3, e2, e1)),
                bitsOf (e3),
                bitsOf (e2),
                bitsOf (e1),
                bitsOf (fv3::allpassmStep (a (0), a (1), a (2), a (3), a (4), a (5), state, wmOne)),
                bitsOf (state),
                bitsOf (wmOne),
            };
            const float4 lanes[] = { ap, w4a, ap2, w4b, w4c, ap3, d3, d2, d1, apm, state4, wm };
            for (std::size_t k = 0; k < std::size (expected); ++k)
                ASSERT_EQ (bitsOf (laneOf (lanes[k], l)), expected[k]) << "value " << k << ", lane " << l << ", step " << s;
        }
    }
}

TEST (ElementSteps, EightLanesRoundLikeOneValue)
{
    // The modulated allpass's two halves on float8 against each lane's floats, over hostile values.
    const auto v = hostileSignal (8 * 5 * 64, 23);
    // The float8 layout is (step * 5 + argument) * 8 + lane, so each argument's eight lanes load
    // as one contiguous group; 64 steps use 2560 samples.
    const auto vec = [&v] (std::size_t step, int arg) { return simd::float8::load (v.data() + (step * 5 + static_cast<std::size_t> (arg)) * 8); };
    for (std::size_t s = 0; s < 64; ++s)
    {
        simd::float8 written;
        const simd::float8 state = fv3::interpolationStep (vec (s, 0), vec (s, 1), vec (s, 2), vec (s, 3));
        // The lane version passes fv3::undecayed() where the scalar version passes 1.0f, so the
        // test expects the two to round alike.
        const simd::float8 out = fv3::allpassmOutput (vec (s, 4), state, vec (s, 2), fv3::undecayed(), written);
        float lanes[3][8];
        state.store (lanes[0]);
        out.store (lanes[1]);
        written.store (lanes[2]);
        for (std::size_t l = 0; l < 8; ++l)
        {
            const auto a = [&] (int arg) { return v[(s * 5 + static_cast<std::size_t> (arg)) * 8 + l]; };
            float w;
            const float st = fv3::interpolationStep (a (0), a (1), a (2), a (3));
            const float y = fv3::allpassmOutput (a (4), st, a (2), 1.0f, w);
            EXPECT_EQ (bitsOf (lanes[0][l]), bitsOf (st)) << "state, lane " << l << ", step " << s;
            EXPECT_EQ (bitsOf (lanes[1][l]), bitsOf (y)) << "output, lane " << l << ", step " << s;
            EXPECT_EQ (bitsOf (lanes[2][l]), bitsOf (w)) << "written, lane " << l << ", step " << s;
        }
    }
}

// Each mask is a template argument, so every one of the 16 blends is instantiated at compile time.
// Bit l of the mask takes lane l from b: mask 5 (binary 0101) gives (-1, 2, -3, 4).
template <int... mask>
void expectBlends (std::integer_sequence<int, mask...>)
{
    const float4 a (1.0f, 2.0f, 3.0f, 4.0f), b (-1.0f, -2.0f, -3.0f, -4.0f);
    // The pack expands in sequence order 0 … 15, so blended[m] holds the blend for mask m.
    const float4 blended[] = { float4::blend<mask> (a, b)... };
    for (int m = 0; m < 16; ++m)
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ (laneOf (blended[m], l), laneOf ((m & (1 << l)) != 0 ? b : a, l)) << "mask " << m << ", lane " << l;
}

TEST (Float4, BlendTakesTheMaskedLanesFromTheSecond)
{
    expectBlends (std::make_integer_sequence<int, 16>());
}

TEST (Float4, LaneSamplesTakeOneSampleOfEachRow)
{
    // Four rows with three samples of room on either side, as the modulated allpass keeps them; each
    // row at its own offset into the storage, so that every lane reads a different place.
    std::vector<float> storage (64);
    for (std::size_t i = 0; i < storage.size(); ++i)
        storage[i] = static_cast<float> (i) + 0.25f;
    // The rows start at 3, 17, 30 and 41. Each has three samples of room before it, and reads up
    // to rows[c][4] stay within the 64 samples, the highest being 45. Because each value is its
    // index plus 0.25, any crossed lane or offset shows.
    const float* const rows[4] = { storage.data() + 3, storage.data() + 17, storage.data() + 30, storage.data() + 41 };
    for (int k = 0; k < 5; ++k)
    {
        const float4 v = fv3::laneSamples (rows, k);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ (laneOf (v, c), rows[c][k]) << "sample " << k << ", lane " << c;
    }
    float4 older, newer;
    // lanePairs must give rows[c][0] as the older and rows[c][1] as the newer value in each lane.
    fv3::lanePairs (rows, older, newer);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ (laneOf (older, c), rows[c][0]) << "lane " << c;
        EXPECT_EQ (laneOf (newer, c), rows[c][1]) << "lane " << c;
    }
}

TEST (CopySamples, CopiesEveryLengthExactlyAndNothingMore)
{
    // Every length through the inline paths (under four, four to seven, eight and more with an
    // overlapping last group) and into the library's (above 64), between guard samples.
    std::vector<float> from (140);
    // Every source value is distinct and positive, so no copied sample can be mistaken for another
    // or for the -1 guard value.
    for (std::size_t i = 0; i < from.size(); ++i)
        from[i] = static_cast<float> (i) + 0.5f;
    constexpr std::int64_t guard = 8;
    for (std::int64_t n = 0; n <= 130; ++n)
    {
        std::vector<float> to (static_cast<std::size_t> (n + 2 * guard), -1.0f);
        // The source starts one past the vector's start so that it is not the allocation's first
        // element. Lengths up to 130 read at most from[130] of 140.
        simd::copySamples (from.data() + 1, n, to.data() + guard);
        for (std::int64_t i = 0; i < n + 2 * guard; ++i)
        {
            const bool copied = i >= guard && i < guard + n;
            // For example, with guard 8, index 8 must hold from[1] = 1.5, while indices 0–7 and
            // those from 8 + n on must still hold -1.
            const float expected = copied ? from[static_cast<std::size_t> (i - guard + 1)] : -1.0f;
            ASSERT_EQ (to[static_cast<std::size_t> (i)], expected) << "length " << n << ", index " << i;
        }
    }
}

TEST (GuardedRerun, KeepsASoundRunElseRerunsFromTheStateBefore)
{
    struct Case
    {
        bool sound;
        int expectedState;
        bool expectedKept;
    };
    // The unguarded run adds 10; the guarded one multiplies by 4 what it is given.
    const Case cases[] = { { true, 15, true }, { false, 20, false } };
    for (const auto& c : cases)
    {
        int state = 5;
        int seenByGuarded = -1;
        // The check accepts only a sound case whose state is exactly 15, the result of the
        // unguarded run.
        const bool kept = simd::runUnguardedOrRerun (
            state, [] (int& s) { s += 10; }, [&c] (const int& s) { return c.sound && s == 15; },
            [&seenByGuarded] (int& s) {
                seenByGuarded = s;
                s *= 4;
            });
        EXPECT_EQ (kept, c.expectedKept);
        EXPECT_EQ (state, c.expectedState) << "sound " << c.sound;
        EXPECT_EQ (seenByGuarded, c.sound ? -1 : 5) << "the rerun starts from the state before the first run";
    }
}

} // namespace
