#include "ReverbTestBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
// Re-sizing the engines makes the early reflections re-derive their pre-delay from the truncated
// sample count of the previous one; at rates that are not a multiple of 1000 Hz that loses a
// sample for many values. The wrapper must hand the requested pre-delay over again after every
// re-size, so that a new room size never shortens the pre-delay.
TEST (AuditReverbWrapper, ANewRoomSizeKeepsThePreDelayInWholeSamples)
{
    struct Case
    {
        double sampleRate;
        float preDelayMs;
    };
    const Case cases[] = {
        { 44100.0, 4.2f }, // 185 samples
        { 44100.0, 132.2f }, // 5830 samples
        { 22050.0, 2.27f }, // 50 samples
        { 88200.0, 132.2f }, // 11660 samples
        { 48000.0, 4.2f }, // 201 samples (unaffected: kept as a control)
    };

    for (const auto& c : cases)
    {
        dsptest::ReverbTestBench bench (c.sampleRate);
        const auto expected = (std::int64_t) std::floor ((double) c.preDelayMs * c.sampleRate / 1000.0);

        bench.change ([&] (RoomSettings& s) { s.preDelay = c.preDelayMs; s.roomSize = 0.3f; });
        bench.run();
        ASSERT_EQ (bench.dsp.earlyReflections.getInitialDelay(), expected) << c.preDelayMs << " ms at " << c.sampleRate;

        // Three room-size moves, as automation of "roomSize" produces them block after block.
        for (auto size : { 0.4f, 0.55f, 0.7f })
        {
            bench.change ([&] (RoomSettings& s) { s.roomSize = size; });
            bench.run();
            EXPECT_EQ (bench.dsp.earlyReflections.getInitialDelay(), expected)
                << c.preDelayMs << " ms at " << c.sampleRate << " Hz after room size " << size;
        }
    }
}
} // namespace
