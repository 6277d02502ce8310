// Cost of the two reverb engines at 48 kHz in 1024-frame chunks, with the plug-in's default settings
// (early reflections: room factor 0.56, width 0.2, dry 0.8, wet 0.5 from construction; late reverb:
// room factor 0.565, decay 1.2 s). "frame" is one stereo sample; s_per_frame is the time per frame.
// Probes for scripts/callgrind.sh: early, late, engines (both, the early output feeding the late reverb).
#include "BenchSupport.h"

#include "fv3/earlyref_f.h"
#include "fv3/progenitor2_f.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

constexpr float sampleRate = 48000.0f;
constexpr std::int64_t chunk = 1024;
constexpr std::size_t inputChunks = 16;

const bench::Noise& input()
{
    static const bench::Noise noise (chunk * inputChunks);
    return noise;
}

void setUpEarly (fv3::earlyref_f& early)
{
    early.setSampleRate (sampleRate); // its construction already sets width 0.2, dry 0.8, wet 0.5
    early.setRSFactor (0.56f);
}

void setUpLate (fv3::progenitor2_f& late)
{
    late.setSampleRate (sampleRate);
    late.setRSFactor (0.565f);
    late.setdecaytime (1.2f);
    late.resetdecay();
    late.setbassallpass (200.0f, 0.7f);
}

/** Runs the engines chunk by chunk over the looping noise. */
class Engines : public bench::Workload
{
public:
    Engines (bool withEarly, bool withLate) : earlyL (chunk),
                                              earlyR (chunk),
                                              outL (chunk),
                                              outR (chunk)
    {
        if (withEarly)
        {
            early = std::make_unique<fv3::earlyref_f>();
            setUpEarly (*early);
        }
        if (withLate)
        {
            late = std::make_unique<fv3::progenitor2_f>();
            setUpLate (*late);
        }
    }

    void run (std::int64_t frames) override
    {
        for (std::int64_t done = 0; done < frames;)
        {
            const std::int64_t n = std::min (chunk, frames - done);
            float* l = const_cast<float*> (input().left.data()) + position * chunk;
            float* r = const_cast<float*> (input().right.data()) + position * chunk;
            if (early)
            {
                early->processreplace (l, r, earlyL.data(), earlyR.data(), n);
                l = earlyL.data();
                r = earlyR.data();
            }
            if (late)
                late->processreplace (l, r, outL.data(), outR.data(), n);
            benchmark::DoNotOptimize (outL.data());
            benchmark::DoNotOptimize (earlyL.data());
            position = (position + 1) % inputChunks;
            done += n;
        }
    }

private:
    std::unique_ptr<fv3::earlyref_f> early;
    std::unique_ptr<fv3::progenitor2_f> late;
    std::vector<float> earlyL, earlyR, outL, outR;
    std::size_t position = 0;
};

void BM_EarlyReflections (benchmark::State& state)
{
    Engines engines (true, false);
    bench::timeFrames (state, engines, chunk);
}

void BM_LateReverb (benchmark::State& state)
{
    Engines engines (false, true);
    bench::timeFrames (state, engines, chunk);
}

void BM_BothEngines (benchmark::State& state)
{
    Engines engines (true, true);
    bench::timeFrames (state, engines, chunk);
}

BENCHMARK (BM_EarlyReflections);
BENCHMARK (BM_LateReverb);
BENCHMARK (BM_BothEngines);

const bool probesAdded = [] {
    bench::addProbe ("early", [] { return std::make_unique<Engines> (true, false); });
    bench::addProbe ("late", [] { return std::make_unique<Engines> (false, true); });
    bench::addProbe ("engines", [] { return std::make_unique<Engines> (true, true); });
    return true;
}();

} // namespace

int main (int argc, char** argv)
{
    return bench::runMain (argc, argv);
}
