/*
 * Checks that the processor's reported tail length fits the tail it actually renders. measuredTail
 * plays a quarter second of noise and then silence through a prepared processor, and returns how
 * long the output stays above a level 90 dB under its peak. The first test compares that rendered
 * length with the reported one for a spread of rooms and settings. The second test only asks an
 * unprepared processor for its tail length while sweeping pre-delay, room size and decay.
 */
#include "ProcessorTestSupport.h"

namespace
{
using proctest::PreparedProcessor;

/** Seconds from the end of a noise burst until the output stays 90 dB below its peak. */
double measuredTail (PreparedProcessor& p, double reportedSeconds)
{
    // A quarter second of burst, e.g. 12000 samples at 48 kHz.
    const int burst = (int) (0.25 * p.sampleRate);
    // Three seconds of silence beyond the reported tail, so a tail that outlasts the report still
    // shows up in the buffer.
    const int total = burst + (int) ((reportedSeconds + 3.0) * p.sampleRate);
    auto audio = proctest::noise (2, total, 0.5f);
    // Only the burst holds noise, so everything after it is the processor's own output.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clear (audio.getWritePointer (ch, burst), total - burst);
    p.process (audio);

    // The peak is taken over the whole buffer, burst included, and multiplied by about 3.16e-5; a
    // peak of 0.8 gives a threshold near 2.5e-5.
    const float threshold = audio.getMagnitude (0, total) * std::pow (10.0f, -90.0f / 20.0f);
    // Starting at the burst's end makes a tail that never crosses the threshold measure as zero
    // seconds.
    int last = burst;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = burst; i < total; ++i)
            if (std::abs (audio.getSample (ch, i)) > threshold)
                last = juce::jmax (last, i);
    return (last - burst) / p.sampleRate;
}

struct TailCase
{
    int room;
    float decay;
    float roomSize; // -1: the room's own
    float preDelay; // -1: the room's own
};

// Rooms across the families at their own sizes and at the extremes, decays from the shortest to
// long ones, and the longest pre-delay.
const TailCase tailCases[] = {
    // clang-format off
    { 0, 0.1f, -1, -1 },    { 1, 1.2f, -1, -1 },    { 5, 1.75f, -1, -1 },  { 8, 4.0f, -1, -1 },
    { 11, 6.0f, -1, -1 },   { 14, 2.8f, -1, 250 },  { 17, 0.1f, 100, -1 }, { 15, 3.0f, 100, 0 },
    { 20, 3.0f, 10, -1 },   { 6, 4.0f, 0, -1 },     { 12, 0.5f, 0, 250 },  { 3, 6.0f, 40, -1 },
    { 1, 6.0f, 0, -1 },     { 16, 6.0f, 5, 250 },
    // clang-format on
};

TEST (Tail, ReportedTailCoversTheRenderedOneWithoutGreatExcess)
{
    for (const auto& c : tailCases)
    {
        PreparedProcessor p;
        p.set ("verbAlgo", (float) c.room);
        p.set ("decay", c.decay);
        if (c.roomSize >= 0.0f)
            p.set ("roomSize", c.roomSize);
        if (c.preDelay >= 0.0f)
            p.set ("preDelay", c.preDelay);

        const auto reported = p.processor.getTailLengthSeconds();
        const auto measured = measuredTail (p, reported);
        // The trace prints the values the processor holds, so a room's own size and pre-delay
        // appear too.
        SCOPED_TRACE (juce::String::formatted ("room %d, decay %.2f s, size %.0f %%, pre-delay %.0f ms: reported %.2f s, rendered %.2f s",
                                               c.room, c.decay, p.get ("roomSize"), p.get ("preDelay"), reported, measured)
                          .toStdString());
        EXPECT_GE (reported, measured);
        // The report may exceed the rendered tail by half of it plus 0.75 s: a 2 s tail allows up
        // to 3.75 s.
        EXPECT_LE (reported, 1.5 * measured + 0.75);
    }
}

TEST (Tail, GrowsWithDecayRoomSizeAndPreDelayUpToItsLimit)
{
    // Never prepared or run: the tail length here comes from the parameter values alone.
    AuralithAudioProcessor processor;
    auto set = [&] (const char* id, float value) {
        auto* parameter = processor.valueTreeState.getParameter (id);
        // setValueNotifyingHost takes a normalised value, so the plain value goes through the
        // parameter's range first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    for (float preDelay : { 0.0f, 100.0f, 250.0f })
        for (float size : { 0.0f, 30.0f, 60.0f, 100.0f })
        {
            set ("preDelay", preDelay);
            set ("roomSize", size);
            // Reset for each pre-delay and size pair, so growth is only checked along the decay
            // sweep.
            double previous = 0.0;
            for (float decay = 0.1f; decay <= 6.0f; decay += 0.1f)
            {
                set ("decay", decay);
                const auto tail = processor.getTailLengthSeconds();
                EXPECT_GE (tail, previous) << "decay " << decay << " size " << size << " pre-delay " << preDelay;
                EXPECT_LE (tail, AuralithDSP::maxTailSeconds);
                // With 250 ms of pre-delay and a 6 s decay the tail must be at least 6.25 s.
                EXPECT_GE (tail, preDelay * 0.001 + decay) << "never shorter than pre-delay and decay time";
                previous = tail;
            }
        }
}
} // namespace
