/*
 * Keeps a name-to-factory map of probes that addProbe fills. runMain either runs the first
 * "--probe=" argument's workload, warmed up and then inside auralith_measured_run, or hands the
 * arguments to Google Benchmark. DenormalsOff saves the SSE control register and restores it on
 * destruction, so the float mode holds only for its scope. Noise fills both channels from one
 * seeded generator.
 */
#include "BenchSupport.h"

#include <cstdio>
#include <cstring>
#include <map>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The counted region of a probe. Not inlined and with C linkage, so callgrind can toggle on its name.
extern "C" __attribute__ ((noinline)) void auralith_measured_run (bench::Workload& workload, std::int64_t frames)
{
    workload.run (frames);
}

namespace bench
{

namespace
{
std::map<std::string, std::function<std::unique_ptr<Workload>()>>& probes()
{
    // The map is a function-local static, built on first call, so probes registered from other
    // files' static initialisers find it whatever the initialisation order.
    static std::map<std::string, std::function<std::unique_ptr<Workload>()>> all;
    return all;
}
} // namespace

DenormalsOff::DenormalsOff()
{
#if defined(__SSE__)
    saved = _mm_getcsr();
    _mm_setcsr (saved | 0x8040u); // flush-to-zero and denormals-are-zero
#endif
}

DenormalsOff::~DenormalsOff()
{
#if defined(__SSE__)
    _mm_setcsr (saved);
#endif
}

Noise::Noise (std::size_t frames) : left (frames),
                                    right (frames)
{
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < frames; ++i)
    {
        // A fixed seed and a linear congruential step alternate between left and right. x >> 8
        // keeps 24 bits (0 to 16777215), which divided by 8388608 minus 1 spans −1 to just under
        // 1, then scaled to ±0.25.
        x = x * 1664525u + 1013904223u;
        left[i] = (static_cast<float> (x >> 8) / 8388608.0f - 1.0f) * 0.25f;
        x = x * 1664525u + 1013904223u;
        right[i] = (static_cast<float> (x >> 8) / 8388608.0f - 1.0f) * 0.25f;
    }
}

void addProbe (const std::string& name, std::function<std::unique_ptr<Workload>()> make)
{
    probes()[name] = std::move (make);
}

int runMain (int argc, char** argv)
{
    constexpr const char* flag = "--probe=";
    for (int i = 1; i < argc; ++i)
    {
        // Only the first "--probe=" argument is acted on; the function returns after it.
        if (std::strncmp (argv[i], flag, std::strlen (flag)) != 0)
            continue;
        const std::string name = argv[i] + std::strlen (flag);
        const auto found = probes().find (name);
        if (found == probes().end())
        {
            std::fprintf (stderr, "unknown probe '%s'; probes:", name.c_str());
            for (const auto& p : probes())
                std::fprintf (stderr, " %s", p.first.c_str());
            std::fprintf (stderr, "\n");
            return 2;
        }
        DenormalsOff denormalsOff;
        auto workload = found->second();
        workload->run (probeWarmUpFrames);
        auralith_measured_run (*workload, probeFrames);
        std::printf ("probe %s frames %lld\n", name.c_str(), static_cast<long long> (probeFrames));
        return 0;
    }
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void timeFrames (benchmark::State& state, Workload& workload, std::int64_t frames)
{
    DenormalsOff denormalsOff;
    for (auto _ : state)
    {
        workload.run (frames);
        benchmark::ClobberMemory();
    }
    // This is the total frames over all iterations, e.g. 1000 iterations of 1024 frames gives
    // 1024000. kIsRate divides by the elapsed time and kInvert flips the result to seconds per
    // frame.
    const auto total = static_cast<double> (state.iterations()) * static_cast<double> (frames);
    state.SetItemsProcessed (static_cast<std::int64_t> (total));
    state.counters["s_per_frame"] = benchmark::Counter (total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace bench
