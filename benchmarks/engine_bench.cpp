// Cost of the two reverb engines at 48 kHz in 1024-frame chunks, with the plug-in's default settings.
// "frame" is one stereo sample; the s_per_frame counter gives the time per stereo frame.
#include "fv3/earlyref_f.h"
#include "fv3/progenitor2_f.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr float sampleRate = 48000.0f;
constexpr std::int64_t chunk = 1024;
constexpr std::size_t noiseChunks = 16;

/** Runs with flush-to-zero and denormals-are-zero, as the plug-in's audio thread does. */
struct DenormalsOff
{
#if defined(__SSE__)
    DenormalsOff() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
    ~DenormalsOff() { _mm_setcsr(saved); }
    unsigned saved;
#endif
};

/** Stereo white noise at about −12 dBFS, a few chunks long. */
struct Input
{
    Input() : left(chunk * noiseChunks), right(chunk * noiseChunks)
    {
        std::uint32_t x = 12345;
        for (std::size_t i = 0; i < left.size(); ++i) {
            x = x * 1664525u + 1013904223u;
            left[i] = (static_cast<float>(x >> 8) / 8388608.0f - 1.0f) * 0.25f;
            x = x * 1664525u + 1013904223u;
            right[i] = (static_cast<float>(x >> 8) / 8388608.0f - 1.0f) * 0.25f;
        }
    }
    std::vector<float> left, right;
};

void setUpEarly(fv3::earlyref_f& early)
{
    early.setSampleRate(sampleRate); // its construction already sets width 0.2, dry 0.8, wet 0.5
    early.setRSFactor(0.56f);
}

void setUpLate(fv3::progenitor2_f& late)
{
    late.setSampleRate(sampleRate);
    late.setRSFactor(0.565f);
    late.setdecaytime(1.2f);
    late.resetdecay();
    late.setbassallpass(200.0f, 0.7f);
}

template <class Run>
void runChunks(benchmark::State& state, Run run)
{
    DenormalsOff denormalsOff;
    static const Input input;
    std::vector<float> outL(chunk), outR(chunk);
    std::size_t position = 0;
    for (auto _ : state) {
        float* l = const_cast<float*>(input.left.data()) + position * chunk;
        float* r = const_cast<float*>(input.right.data()) + position * chunk;
        run(l, r, outL.data(), outR.data());
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
        position = (position + 1) % noiseChunks;
    }
    const auto frames = static_cast<double>(state.iterations()) * chunk;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.counters["s_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EarlyReflections(benchmark::State& state)
{
    fv3::earlyref_f early;
    setUpEarly(early);
    runChunks(state, [&](float* l, float* r, float* ol, float* orr) { early.processreplace(l, r, ol, orr, chunk); });
}

void BM_LateReverb(benchmark::State& state)
{
    fv3::progenitor2_f late;
    setUpLate(late);
    runChunks(state, [&](float* l, float* r, float* ol, float* orr) { late.processreplace(l, r, ol, orr, chunk); });
}

void BM_BothEngines(benchmark::State& state)
{
    fv3::earlyref_f early;
    fv3::progenitor2_f late;
    setUpEarly(early);
    setUpLate(late);
    std::vector<float> earlyL(chunk), earlyR(chunk);
    runChunks(state, [&](float* l, float* r, float* ol, float* orr) {
        early.processreplace(l, r, earlyL.data(), earlyR.data(), chunk);
        late.processreplace(earlyL.data(), earlyR.data(), ol, orr, chunk);
    });
}

BENCHMARK(BM_EarlyReflections);
BENCHMARK(BM_LateReverb);
BENCHMARK(BM_BothEngines);

} // namespace
