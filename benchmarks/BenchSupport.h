// Shared pieces of the benchmark executables: the test signal, the audio thread's float mode and the
// fixed-length probes that scripts/callgrind.sh counts instructions of.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench
{

/** Frames counted by a probe: three periods of the late reverb's noise table, so its regeneration is
    weighed as in a long run. */
constexpr std::int64_t probeFrames = 3 * 32768;
/** Frames run before counting starts, so that first-block work (settings, allocation) is left out. */
constexpr std::int64_t probeWarmUpFrames = 32768;

/** Runs with flush-to-zero and denormals-are-zero, as the plug-in's audio thread does. */
class DenormalsOff
{
public:
    DenormalsOff();
    ~DenormalsOff();
    DenormalsOff (const DenormalsOff&) = delete;
    DenormalsOff& operator= (const DenormalsOff&) = delete;

private:
    unsigned saved = 0;
};

/** Stereo white noise at about −12 dBFS, `frames` long, repeated as the input of every benchmark. */
struct Noise
{
    explicit Noise (std::size_t frames);
    std::vector<float> left, right;
};

/** Something to measure: processes the given number of stereo frames each call. */
class Workload
{
public:
    virtual ~Workload() = default;
    virtual void run (std::int64_t frames) = 0;
};

/** Registers a named probe: scripts/callgrind.sh runs `<executable> --probe=NAME`, which warms the
    workload up and then runs probeFrames frames inside the function auralith_measured_run. */
void addProbe (const std::string& name, std::function<std::unique_ptr<Workload>()> make);

/** Runs a probe when the arguments ask for one, else the benchmarks. */
int runMain (int argc, char** argv);

/** Times `workload` in pieces of `frames` frames and reports the time per stereo frame (s_per_frame). */
void timeFrames (benchmark::State& state, Workload& workload, std::int64_t frames);

} // namespace bench
