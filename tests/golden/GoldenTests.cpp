// Renders fixed input through the engines and the processor and compares the output with the
// reference: bit for bit, or within a case's stated tolerance.
#include "GoldenReference.h"

#include "dsp/AnalogWarmth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace golden
{
namespace
{
bool writing()
{
    const char* flag = std::getenv ("AURALITH_GOLDEN_WRITE");
    return flag != nullptr && *flag != '\0' && *flag != '0';
}

/** With AURALITH_GOLDEN_WRITE set, collects every case's fingerprint and writes the reference at the end. */
class ReferenceWriter : public testing::Environment
{
public:
    static std::map<std::string, Fingerprint>& collected()
    {
        static std::map<std::string, Fingerprint> all;
        return all;
    }

    void TearDown() override
    {
        if (writing() && ! collected().empty())
        {
            // Cases not run this time keep their old reference.
            auto merged = readReference (AURALITH_GOLDEN_REFERENCE);
            for (const auto& [name, f] : collected())
                merged[name] = f;
            ASSERT_TRUE (writeReference (AURALITH_GOLDEN_REFERENCE, merged)) << AURALITH_GOLDEN_REFERENCE;
        }
    }
};

[[maybe_unused]] testing::Environment* const writer = testing::AddGlobalTestEnvironment (new ReferenceWriter);

const std::map<std::string, Fingerprint>& reference()
{
    static const auto loaded = readReference (AURALITH_GOLDEN_REFERENCE);
    return loaded;
}

class GoldenRender : public testing::TestWithParam<std::size_t>
{
};

TEST_P (GoldenRender, MatchesTheReference)
{
    const auto& c = cases()[GetParam()];
    const auto actual = fingerprint (c.render());

    if (writing())
    {
        ReferenceWriter::collected()[c.name] = actual;
        return;
    }

    const auto found = reference().find (c.name);
    ASSERT_NE (found, reference().end()) << "no reference for " << c.name << " (write it with AURALITH_GOLDEN_WRITE=1)";
    const auto& expected = found->second;
    ASSERT_EQ (actual.frames, expected.frames);
    ASSERT_EQ (actual.samples.size(), expected.samples.size());

    // The kept samples locate a difference; the hash covers every sample.
    float largest = 0.0f;
    std::size_t where = 0;
    for (std::size_t k = 0; k < actual.samples.size(); ++k)
    {
        const auto a = actual.samples[k], e = expected.samples[k];
        const auto difference = (std::isnan (a) || std::isnan (e)) ? (std::isnan (a) == std::isnan (e) ? 0.0f : INFINITY)
                                                                   : std::abs (a - e);
        if (difference > largest)
        {
            largest = difference;
            where = k;
        }
    }

    if (c.tolerance == 0.0f)
        EXPECT_EQ (actual.hash, expected.hash)
            << c.name << " is not bit-exact; largest difference among the kept samples " << largest
            << " at kept sample " << where;
    else
    {
        EXPECT_LE (largest, c.tolerance) << c.name << " at kept sample " << where;
        EXPECT_NEAR (actual.rms, expected.rms, c.tolerance) << c.name << ": RMS level";
    }
}

std::string caseName (const testing::TestParamInfo<std::size_t>& info)
{
    std::string name;
    for (char ch : cases()[info.param].name)
        name += std::isalnum ((unsigned char) ch) ? ch : '_';
    return name;
}

std::vector<std::size_t> allCases()
{
    std::vector<std::size_t> indices (cases().size());
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    return indices;
}

// The warmth stage's curve uses a fast tanh; it must stay within 1.5e-7 of the exact tanh of its
// argument relative to it (7.5e-8 absolute), over the range a fully driven full-scale signal reaches
// and beyond.
TEST (GoldenCurve, WarmthCurveStaysWithinItsStatedAccuracy)
{
    double largestRelative = 0.0, largestAbsolute = 0.0;
    for (int i = -1200000; i <= 1200000; ++i)
    {
        const auto y = (float) i * 1.0e-5f; // −12 … 12, past the ±3.98 of full drive
        const auto argument = 0.85f * y + 0.15f * (y * std::abs (y)); // as the curve forms it, in float
        const auto exact = std::tanh ((double) argument);
        const auto fast = (double) AnalogWarmth<float>::curve (y);
        largestAbsolute = std::max (largestAbsolute, std::abs (fast - exact));
        if (exact != 0.0)
            largestRelative = std::max (largestRelative, std::abs (fast - exact) / std::abs (exact));

        alignas (16) float lanes[4];
        AnalogWarmth<float>::curve (simd::float4 (y)).store (lanes);
        ASSERT_EQ (lanes[0], (float) fast) << "the four-lane curve is the one-value curve, at " << y;
    }
    EXPECT_LE (largestRelative, 1.5e-7);
    EXPECT_LE (largestAbsolute, 7.5e-8 + 1.0e-9);
    EXPECT_EQ (AnalogWarmth<float>::curve (50.0f), 1.0f);
    EXPECT_EQ (AnalogWarmth<float>::curve (-50.0f), -1.0f);
}

INSTANTIATE_TEST_SUITE_P (Renders, GoldenRender, testing::ValuesIn (allCases()), caseName);
} // namespace
} // namespace golden
