// auralith-render end to end: generated files in, rendered files out, through the real program.
#include "ParameterIDs.h"
#include "PluginProcessor.h"
#include "RenderTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>
#include <tuple>

#include <sys/stat.h>

namespace
{
using namespace auralith::render::test;

constexpr double fileRate = 44100.0;
// The gain 10^(-90/20), i.e. -90 dBFS.
constexpr float tailThreshold = 3.1623e-5f; // -90 dBFS

/** The processor's decibel-to-gain conversion, so the expected samples match it to the bit. */
float gainOf (float dB)
{
    // Float arithmetic on purpose: mismatches compares with exact equality, so a double pow could
    // round differently from the processor.
    return std::pow (10.0f, dB / 20.0f);
}

/** Number of the first `expected` samples of `actual` channel `ch` that differ from `expected`
    channel `expectedCh` times `gain` (`actual` must be at least as long). */
int mismatches (const juce::AudioBuffer<float>& actual, int ch, const juce::AudioBuffer<float>& expected, int expectedCh,
                float gain)
{
    // A short output counts as every sample differing, so the caller's zero check fails instead of
    // reading past the end.
    if (actual.getNumSamples() < expected.getNumSamples())
        return expected.getNumSamples();
    int count = 0;
    for (int i = 0; i < expected.getNumSamples(); ++i)
        if (actual.getSample (ch, i) != expected.getSample (expectedCh, i) * gain)
            ++count;
    return count;
}

// Fixture for tests that run the render program: each test gets a fresh scratch folder holding
// stereo.wav and mono.wav, half a second of noise at amplitude 0.5 (22050 frames at 44.1 kHz).
class RenderCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        writeFloatWav (folder.file ("stereo.wav"), makeNoise (2, (int) (0.5 * fileRate), 0.5f), fileRate);
        writeFloatWav (folder.file ("mono.wav"), makeNoise (1, (int) (0.5 * fileRate), 0.5f), fileRate);
    }

    // Full path of a file in the scratch folder, as the program needs it on its command line.
    juce::String path (const juce::String& name) const { return folder.file (name).getFullPathName(); }

    ScratchFolder folder;
};

TEST_F (RenderCommand, MixZeroReturnsTheInputScaledByTheGains)
{
    constexpr float inputDb = -6.0f, outputDb = 4.5f;
    // mix=0 leaves only the dry signal, and 32-bit output keeps float samples, so the output can
    // be compared sample for sample.
    const auto run = runTool ({ path ("stereo.wav"), path ("out.wav"), "--set", "mix=0", "--set",
                                "inputGain=" + juce::String (inputDb), "--set", "outputGain=" + juce::String (outputDb),
                                "--bits", "32" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto input = readWav (folder.file ("stereo.wav"));
    double rate = 0.0;
    const auto output = readWav (folder.file ("out.wav"), &rate);
    EXPECT_EQ (rate, fileRate);
    ASSERT_EQ (output.getNumChannels(), 2);
    // A dry-only render has no tail: not a sample of reverb reaches the output.
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

    // The processor applies the input gain, then the output gain, each as one multiplication.
    juce::AudioBuffer<float> expected (input);
    // The input gain is applied here and the output gain inside mismatches, in the same order as
    // the processor, so both roundings match.
    expected.applyGain (gainOf (inputDb));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (mismatches (output, ch, expected, ch, gainOf (outputDb)), 0) << "channel " << ch;
}

TEST_F (RenderCommand, MonoInputGivesStereoOutput)
{
    // A dry render of a mono file must put the same samples, unscaled, into both output channels.
    const auto dry = runTool ({ path ("mono.wav"), path ("dry.wav"), "--set", "mix=0", "--bits", "32" });
    ASSERT_EQ (dry.exitCode, 0) << dry.output;
    const auto input = readWav (folder.file ("mono.wav"));
    const auto output = readWav (folder.file ("dry.wav"));
    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (mismatches (output, ch, input, 0, 1.0f), 0) << "channel " << ch;

    // With the default settings the render appends a tail, so the output is longer than the input.
    const auto wet = runTool ({ path ("mono.wav"), path ("wet.wav") });
    ASSERT_EQ (wet.exitCode, 0) << wet.output;
    const auto reverb = readWav (folder.file ("wet.wav"));
    EXPECT_EQ (reverb.getNumChannels(), 2);
    EXPECT_GT (reverb.getNumSamples(), input.getNumSamples());
}

TEST_F (RenderCommand, OutputIsTheInputFollowedByTheTail)
{
    // A 0.2 s stereo buffer (8820 frames) that is silent except for 0.5 at sample 0 in each
    // channel.
    juce::AudioBuffer<float> impulse (2, (int) (0.2 * fileRate));
    impulse.clear();
    impulse.setSample (0, 0, 0.5f);
    impulse.setSample (1, 0, 0.5f);
    writeFloatWav (folder.file ("impulse.wav"), impulse, fileRate);

    // Until the tail falls below -90 dBFS: the last sample kept is the last one above it.
    const auto full = runTool ({ path ("impulse.wav"), path ("full.wav"), "--bits", "32" });
    ASSERT_EQ (full.exitCode, 0) << full.output;
    const auto whole = readWav (folder.file ("full.wav"));
    const int last = whole.getNumSamples() - 1;
    // The reverb of a single impulse must last more than another 0.2 s beyond the input.
    EXPECT_GT (whole.getNumSamples(), impulse.getNumSamples() + (int) (0.2 * fileRate));
    // The trimmed file ends on its last sample at or above -90 dBFS, in at least one channel.
    EXPECT_GE (juce::jmax (std::abs (whole.getSample (0, last)), std::abs (whole.getSample (1, last))), tailThreshold);

    // A shorter limit cuts the tail at exactly that length, also one shorter than a block.
    for (const double limit : { 0.25, 0.001, 0.0 })
    {
        // The --tail limit in seconds: 0.25 gives 11025 extra samples, 0.001 gives lround(44.1) =
        // 44, and 0 gives none.
        const auto limited = runTool ({ path ("impulse.wav"), path ("short.wav"), "--tail", juce::String (limit), "--bits", "32" });
        ASSERT_EQ (limited.exitCode, 0) << limited.output;
        const auto cut = readWav (folder.file ("short.wav"));
        EXPECT_EQ (cut.getNumSamples(), impulse.getNumSamples() + (int) std::lround (limit * fileRate)) << "limit " << limit;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (mismatches (whole, ch, cut, ch, 1.0f), 0) << "the limited render is the start of the full one";
    }
}

TEST_F (RenderCommand, SavedStateReproducesTheOutputBitForBit)
{
    // The first run combines a preset, several overrides and --save-state, so the saved state
    // holds all of them.
    const auto first = runTool ({ path ("stereo.wav"), path ("first.wav"), "--preset", "dark chamber m", "--set",
                                  "decay=3.3", "--set", "mix=70", "--set", "colorWarmth=40", "--set", "focusStrength=50",
                                  "--bits", "32", "--save-state", path ("room.state") });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    // The second run gets its settings from the state file only.
    const auto second = runTool ({ path ("stereo.wav"), path ("second.wav"), "--state", path ("room.state"), "--bits", "32" });
    ASSERT_EQ (second.exitCode, 0) << second.output;

    juce::MemoryBlock a, b;
    ASSERT_TRUE (folder.file ("first.wav").loadFileAsData (a));
    ASSERT_TRUE (folder.file ("second.wav").loadFileAsData (b));
    // Byte comparison of the whole files, header included.
    EXPECT_TRUE (a == b);

    // And the state is not simply the default room.
    const auto plain = runTool ({ path ("stereo.wav"), path ("plain.wav"), "--bits", "32" });
    juce::MemoryBlock c;
    ASSERT_TRUE (folder.file ("plain.wav").loadFileAsData (c));
    // The default render must differ, which shows the state carried settings of its own.
    EXPECT_FALSE (a == c);
}

TEST_F (RenderCommand, ValueOutsideItsRangeIsLimitedWithAWarning)
{
    // decay=60 lies beyond the parameter's 0.1..6 range; the run must still succeed and use 6.
    const auto run = runTool ({ path ("stereo.wav"), path ("out.wav"), "--set", "decay=60", "--save-state", path ("s.state") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("warning: decay=60 is outside 0.1..6, using 6")) << run.output;

    juce::MemoryBlock state;
    ASSERT_TRUE (folder.file ("s.state").loadFileAsData (state));
    // The state file is read back as the framework's binary-wrapped XML.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    // The PARAM child whose id attribute is the decay parameter's ID.
    const auto* decay = xml->getChildByAttribute ("id", auralith::ParamIDs::decay);
    ASSERT_NE (decay, nullptr);
    EXPECT_FLOAT_EQ ((float) decay->getDoubleAttribute ("value"), 6.0f);
}

/** Writes `seconds` of quiet 16-bit stereo noise at `rate`, block by block. */
void writeLongWav (const juce::File& file, double seconds, double rate)
{
    // Deleted first, since a file output stream opens an existing file at its end and would
    // append.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    // One 65536-frame buffer of quiet noise, written again and again.
    const auto noise = makeNoise (2, 65536, 0.01f);
    // Each pass writes min(left, 65536) frames: 5 s at 22050 Hz is 110250 frames, written as 65536
    // and then 44714.
    for (auto left = (juce::int64) (seconds * rate); left > 0; left -= noise.getNumSamples())
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (noise, 0, (int) juce::jmin (left, (juce::int64) noise.getNumSamples())));
}

TEST_F (RenderCommand, MemoryDoesNotGrowWithTheInputsLength)
{
    // A low rate keeps the 300 s file small enough to write quickly.
    constexpr double rate = 22050.0;
    writeLongWav (folder.file ("short.wav"), 5.0, rate);
    writeLongWav (folder.file ("long.wav"), 300.0, rate);

    const auto shortRun = runTool ({ path ("short.wav"), path ("short-out.wav") });
    ASSERT_EQ (shortRun.exitCode, 0) << shortRun.output;
    const auto longRun = runTool ({ path ("long.wav"), path ("long-out.wav") });
    ASSERT_EQ (longRun.exitCode, 0) << longRun.output;

    // Holding the long input and its output in memory would take over 100 MB more.
    EXPECT_LT (longRun.peakMemoryKilobytes - shortRun.peakMemoryKilobytes, 16 * 1024)
        << "peak " << shortRun.peakMemoryKilobytes << " KB for 5 s, " << longRun.peakMemoryKilobytes << " KB for 300 s";
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (folder.file ("long-out.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    // The output must cover the whole input, so the program streamed all of it.
    EXPECT_GE (reader->lengthInSamples, (juce::int64) (300.0 * rate));
}

TEST_F (RenderCommand, HeaderClaimingMoreThanTheFileHoldsRendersWhatIsThere)
{
    // The first 4 KB of a float WAV, its data chunk claiming 1 GB.
    juce::MemoryBlock whole;
    ASSERT_TRUE (folder.file ("stereo.wav").loadFileAsData (whole));
    const auto* bytes = static_cast<const char*> (whole.getData());
    // Offset of the data chunk's ID; its 4-byte size field follows at offset + 4.
    const auto at = std::string (bytes, whole.getSize()).find ("data");
    ASSERT_NE (at, std::string::npos);
    // Only the first 4096 bytes of the file are kept.
    juce::MemoryBlock cut (bytes, 4096);
    // 2^30 bytes, far more than the 4096-byte file holds.
    const juce::uint32 claimed = 1u << 30;
    cut.copyFrom (&claimed, (int) at + 4, 4);
    ASSERT_TRUE (folder.file ("liar.wav").replaceWithData (cut.getData(), cut.getSize()));
    // Bytes after the chunk header divided by 8 bytes per stereo float frame; with the chunk at
    // offset 36 this is (4096 - 44) / 8 = 506, the integer division dropping a partial frame.
    const int framesThere = (int) (4096 - (at + 8)) / 8;

    const auto run = runTool ({ path ("liar.wav"), path ("out.wav"), "--set", "mix=0", "--bits", "32" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("its header claims; rendered the audio that is there")) << run.output;
    // Under 128 MB, so the program did not allocate what the header claims.
    EXPECT_LT (run.peakMemoryKilobytes, 128 * 1024);

    // A dry render is exactly the frames that are there, not silence after them.
    const auto output = readWav (folder.file ("out.wav"));
    const auto input = readWav (folder.file ("stereo.wav"));
    // Neither fewer frames nor silence padded up to the claimed length.
    ASSERT_EQ (output.getNumSamples(), framesThere);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < framesThere; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

/** A file format whose files are cut in half: its extension, and whether the decoder knows
    exactly where the data ends (uncompressed) or only in which block (compressed). */
struct CutFormat
{
    const char* name;
    // Makes a new format object each time; the caller wraps it in a unique_ptr.
    std::function<juce::AudioFormat*()> makeFormat;
    const char* extension;
    // True where the decoder reads up to the last byte that is there; false where it can only stop
    // at a block.
    bool exactEnd;
};

// Lets the test framework print the case's name instead of the struct's bytes.
void PrintTo (const CutFormat& format, std::ostream* os)
{
    *os << format.name;
}

// The RenderCommand fixture with a CutFormat as its parameter.
class CutFile : public RenderCommand, public testing::WithParamInterface<CutFormat>
{
};

TEST_P (CutFile, RendersWhatIsThereAndSaysSo)
{
    // Two seconds, 88200 frames; the block size is also passed to the program with --block.
    constexpr int frames = (int) (2.0 * fileRate), block = 512;
    const auto whole = folder.file (juce::String ("whole-input") + GetParam().extension);
    const auto cut = folder.file (juce::String ("cut-input") + GetParam().extension);
    {
        std::unique_ptr<juce::AudioFormat> format (GetParam().makeFormat());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (whole.createOutputStream().release(), fileRate, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (makeNoise (2, frames, 0.5f), 0, frames));
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    // The cut file is the first half of the whole file's bytes.
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    const auto complete = runTool ({ whole.getFullPathName(), path ("whole.wav"), "--set", "mix=0", "--bits", "32" });
    ASSERT_EQ (complete.exitCode, 0) << complete.output;
    // A complete file must not bring the truncation message.
    EXPECT_FALSE (complete.output.contains ("header claims")) << complete.output;
    const auto wholeRender = readWav (folder.file ("whole.wav"));
    EXPECT_EQ (wholeRender.getNumSamples(), frames);

    const auto run = runTool ({ cut.getFullPathName(), path ("cut.wav"), "--set", "mix=0", "--bits", "32", "--block",
                                juce::String (block) });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("its header claims; rendered the audio that is there")) << run.output;
    // Half the bytes hold about half the frames: the start of the whole file's render, to its
    // last sample, or (compressed) up to the block in which the data ended.
    const auto cutRender = readWav (folder.file ("cut.wav"));
    // Between a quarter and three quarters of the frames, 22050 to 66150.
    EXPECT_GT (cutRender.getNumSamples(), frames / 4);
    EXPECT_LT (cutRender.getNumSamples(), frames * 3 / 4);
    // For a compressed format the last block may be incomplete, so the final 512 samples are left
    // out of the comparison.
    const int same = GetParam().exactEnd ? cutRender.getNumSamples() : cutRender.getNumSamples() - block;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < same; ++i)
            ASSERT_EQ (cutRender.getSample (ch, i), wholeRender.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Formats, CutFile,
    testing::Values (CutFormat { "Wav", [] { return new juce::WavAudioFormat(); }, ".wav", true },
                     CutFormat { "Aiff", [] { return new juce::AiffAudioFormat(); }, ".aiff", true },
                     CutFormat { "Flac", [] { return new juce::FlacAudioFormat(); }, ".flac", false }),
    [] (const testing::TestParamInfo<CutFormat>& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (RenderCommand, NonFiniteSamplesNeverReachAFile)
{
    // Whether the plug-in cleans such input or passes it on, the file written has only numbers;
    // otherwise the render fails and writes nothing.
    auto input = makeNoise (2, 4410, 0.5f);
    // NaN, positive infinity and negative infinity, written in turn.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    // Every seventh sample, in channel i % 2 with value i % 3: sample 0 gets NaN in channel 0,
    // sample 7 +infinity in channel 1, sample 14 -infinity in channel 0, and the pattern repeats
    // every 42 samples.
    for (int i = 0; i < input.getNumSamples(); i += 7)
        input.setSample (i % 2, i, bad[(size_t) (i % 3)]);
    writeFloatWav (folder.file ("bad.wav"), input, fileRate);

    const auto run = runTool ({ path ("bad.wav"), path ("out.wav"), "--bits", "32" });
    // Either outcome passes: a refused render must exit with 1, give this message and leave no
    // output file.
    if (run.exitCode != 0)
    {
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("samples that are not finite")) << run.output;
        EXPECT_FALSE (folder.file ("out.wav").exists());
        return;
    }
    const auto output = readWav (folder.file ("out.wav"));
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << "channel " << ch << ", sample " << i;
}

TEST_F (RenderCommand, SixtyFourBitFloatWavIsRead)
{
    const auto noise = makeNoise (2, 4410, 0.5f);
    juce::MemoryOutputStream out;
    // 4410 stereo frames of 8-byte samples: 70560 data bytes.
    const int frames = noise.getNumSamples(), dataBytes = frames * 2 * 8;
    out.write ("RIFF", 4);
    // RIFF size: 4 for "WAVE", 8 and 16 for the fmt chunk's header and body, 8 for the data
    // chunk's header, then the data.
    out.writeInt (4 + 8 + 16 + 8 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // Format tag 3 with 64 bits per sample, so each sample is a double.
    out.writeShort (3); // IEEE float
    out.writeShort (2);
    out.writeInt ((int) fileRate);
    // Byte rate: 16 bytes per frame, two channels of 8 bytes each.
    out.writeInt ((int) fileRate * 16);
    out.writeShort (16);
    out.writeShort (64);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    // Frames are interleaved, left then right; each double holds a float exactly, so the dry
    // render can match bit for bit.
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            out.writeDouble ((double) noise.getSample (ch, i));
    ASSERT_TRUE (folder.file ("double.wav").replaceWithData (out.getData(), out.getDataSize()));

    const auto run = runTool ({ path ("double.wav"), path ("out.wav"), "--set", "mix=0", "--bits", "32" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto output = readWav (folder.file ("out.wav"));
    ASSERT_EQ (output.getNumSamples(), frames);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (mismatches (output, ch, noise, ch, 1.0f), 0) << "channel " << ch;
}

TEST_F (RenderCommand, DoubleDashEndsTheOptions)
{
    // A file name starting with a dash, which the program would take for an option.
    ASSERT_TRUE (folder.file ("stereo.wav").copyFileTo (folder.file ("-take.wav")));
    // Relative paths, run with the scratch folder as the working directory; exit code 2 marks the
    // refused command line.
    const auto refused = runTool ({ "-take.wav", "-out.wav" }, folder.file ("."));
    EXPECT_EQ (refused.exitCode, 2) << refused.output;
    // After "--" both names are read as paths, even though they start with a dash.
    const auto run = runTool ({ "--set", "mix=0", "--", "-take.wav", "-out.wav" }, folder.file ("."));
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (readWav (folder.file ("-out.wav")).getNumSamples(), readWav (folder.file ("-take.wav")).getNumSamples());
}

TEST_F (RenderCommand, OutputThroughALinkReplacesTheFileAndKeepsTheLink)
{
    // The target holds text, so a rendered WAV in it proves it was replaced.
    ASSERT_TRUE (folder.file ("target.wav").replaceWithText ("old"));
    ASSERT_TRUE (folder.file ("target.wav").createSymbolicLink (folder.file ("link.wav"), true));
    const auto run = runTool ({ path ("stereo.wav"), path ("link.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (folder.file ("link.wav").isSymbolicLink());
    EXPECT_GT (readWav (folder.file ("target.wav")).getNumSamples(), 0);
    // No temporary file and no extra file beside the link and its target are left.
    EXPECT_EQ (folder.fileNames(), juce::StringArray ({ "link.wav", "mono.wav", "stereo.wav", "target.wav" }));
}

TEST_F (RenderCommand, ListParamsShowsANewInstancesValueBesideTheDeclaredDefault)
{
    const auto run = runTool ({ "--list-params" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Declared defaults and the default room's (Classic Room M) values where they differ.
    const std::tuple<const char*, const char*, const char*> expected[] = {
        { auralith::ParamIDs::decay, "1.5", "1.2" },
        { auralith::ParamIDs::preDelay, "0", "25" },
        { auralith::ParamIDs::width, "100", "65" },
    };
    for (const auto& [id, declared, instance] : expected)
    {
        juce::StringArray line;
        for (const auto& l : juce::StringArray::fromLines (run.output))
            if (l.startsWith (juce::String (id) + " "))
                line.addTokens (l, " ", "");
        line.removeEmptyStrings();
        // The last two words of the row are compared, so the row needs at least two.
        ASSERT_GE (line.size(), 2) << id;
        EXPECT_EQ (line[line.size() - 2], declared) << id;
        EXPECT_EQ (line[line.size() - 1], instance) << id;
    }
}

TEST_F (RenderCommand, ListParamsHasARowForEveryHostParameterInHostOrder)
{
    const auto run = runTool ({ "--list-params" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    ASSERT_GT (lines.size(), 1) << run.output;
    // Without the heading, row i belongs to the processor's parameter i.
    lines.remove (0); // the heading

    // The listing comes from the parameter table, the host sees the processor's parameters: every
    // one of these must have its row, in the same place, with a unit and a value for a new instance.
    AuralithAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // One row for each host parameter, no more and no fewer.
    ASSERT_EQ (lines.size(), parameters.size()) << run.output;
    for (int i = 0; i < parameters.size(); ++i)
    {
        // A reference cast throws std::bad_cast if a parameter is not ranged, failing the test.
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameters[i]).getParameterID();
        juce::StringArray columns;
        columns.addTokens (lines[i], " ", "");
        columns.removeEmptyStrings();
        EXPECT_EQ (columns[0], id) << lines[i];
        // ID, name, range ("min .. max"), unit, default and value: eight words at least.
        EXPECT_GE (columns.size(), 8) << lines[i];
        // The unit is expected at character 42 (14 + 12 + 16) for 7 characters, so these widths
        // must follow the listing's fixed layout.
        constexpr int unitColumn = 14 + 12 + 16, unitWidth = 7;
        EXPECT_TRUE (lines[i].substring (unitColumn, unitColumn + unitWidth).trim().isNotEmpty()) << lines[i];
    }
}

TEST_F (RenderCommand, PermissionDeniedSaysSo)
{
    const auto launcher = unprivilegedLauncher();
    // A non-empty launcher whose first entry is not an existing file means privileges cannot be
    // dropped, so the test is skipped.
    if (launcher.size() > 0 && ! juce::File (launcher[0]).existsAsFile())
        GTEST_SKIP() << "running as root without setpriv to drop the privileges";

    // The folder lets everyone in; one file in it lets no one read it, one sub-folder lets no
    // one write into it.
    ASSERT_EQ (::chmod (folder.file (".").getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_TRUE (folder.file ("stereo.wav").copyFileTo (folder.file ("locked.wav")));
    // Mode 0: nobody but a privileged user can read the copy.
    ASSERT_EQ (::chmod (path ("locked.wav").toRawUTF8(), 0), 0);
    ASSERT_TRUE (folder.file ("closed").createDirectory());
    // Mode 0555: the folder can be read and entered but not written into.
    ASSERT_EQ (::chmod (path ("closed").toRawUTF8(), 0555), 0);

    // Each case pairs the arguments with the exact message, path included, that the program must
    // print.
    const std::pair<juce::StringArray, juce::String> cases[] = {
        { { path ("locked.wav"), path ("closed/out.wav") }, "cannot read " + path ("locked.wav") + ": permission denied" },
        { { path ("stereo.wav"), path ("closed/out.wav") }, "cannot write " + path ("closed/out.wav") + ": permission denied" },
        { { "--demo", path ("closed/out.wav"), "--state", path ("locked.wav") }, "cannot read the state file " + path ("locked.wav") + ": permission denied" },
    };
    for (const auto& [arguments, message] : cases)
    {
        // Run through the launcher, so the file permissions actually apply to the program.
        const auto run = ToolProcess (arguments, {}, launcher).wait();
        EXPECT_NE (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (message)) << run.output;
    }
    // None of the runs may leave anything behind in the closed folder.
    EXPECT_EQ (folder.file ("closed").findChildFiles (juce::File::findFilesAndDirectories, false).size(), 0);
}

/** A signal and the exit code that reports it. */
struct Interruption
{
    int signalNumber;
    // 128 plus the signal number: 130 for SIGINT and 143 for SIGTERM.
    int exitCode;
};

class InterruptedRender : public RenderCommand, public testing::WithParamInterface<Interruption>
{
};

TEST_P (InterruptedRender, RemovesItsTemporaryFilesAndExitsWithTheSignalsCode)
{
    // 120 s of input, long enough for the signal to arrive during the render.
    writeLongWav (folder.file ("long.wav"), 120.0, fileRate);
    const auto before = folder.fileNames();

    ToolProcess tool ({ path ("long.wav"), path ("out.wav"), "--save-state", path ("out.state") });
    // Wait until the output's temporary file exists: the render is under way.
    for (int waited = 0; waited < 20000 && folder.fileNames() == before; waited += 2)
        juce::Thread::sleep (2);
    ASSERT_NE (folder.fileNames(), before) << "the render never started writing";
    tool.sendSignal (GetParam().signalNumber);
    const auto run = tool.wait();

    EXPECT_EQ (run.exitCode, GetParam().exitCode) << run.output;
    // The temporary output file must be gone and no output committed.
    EXPECT_EQ (folder.fileNames(), before) << "temporary files were left behind";
}

INSTANTIATE_TEST_SUITE_P (Signals, InterruptedRender,
                          testing::Values (Interruption { SIGINT, 130 }, Interruption { SIGTERM, 143 }),
                          [] (const testing::TestParamInfo<Interruption>& caseInfo) { return caseInfo.param.signalNumber == SIGINT ? std::string ("Sigint") : std::string ("Sigterm"); });

TEST_F (RenderCommand, ReportsGoIntoNewFoldersThatAnInterruptionRemovesAgain)
{
    const auto before = folder.fileNames();
    // The report folder and its two parents do not exist yet; the program must create them.
    ToolProcess interrupted ({ "--report-all", path ("new/deeper/rooms"), "--rate", "22050" });
    for (int waited = 0; waited < 20000 && ! folder.file ("new/deeper/rooms").isDirectory(); waited += 2)
        juce::Thread::sleep (2);
    ASSERT_TRUE (folder.file ("new/deeper/rooms").isDirectory()) << "the folders were never made";
    interrupted.sendSignal (SIGTERM);
    const auto stopped = interrupted.wait();
    EXPECT_EQ (stopped.exitCode, 143) << stopped.output;
    // The folders it created must be removed along with any temporary files.
    EXPECT_EQ (folder.fileNames(), before) << "folders or temporary files were left behind";

    const auto run = runTool ({ "--report-all", path ("new/deeper/rooms"), "--rate", "22050" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    auto written = folder.file ("new/deeper/rooms").findChildFiles (juce::File::findFilesAndDirectories, false);
    // 23 entries in the report folder: one report per preset and the two summaries.
    EXPECT_EQ (written.size(), 23); // a report per preset and the two summaries
}

/** An output that does not fit on a small file system. */
struct FullDiskCase
{
    const char* name;
    // "@name" means a file in the scratch folder; other entries are passed as they are.
    std::vector<const char*> arguments; ///< "#name" is a file on the full file system
};

void PrintTo (const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class FullDisk : public RenderCommand, public testing::WithParamInterface<FullDiskCase>
{
protected:
    void TearDown() override
    {
        // Only unmounts what the test mounted, so an unmounted folder is left alone.
        if (mounted)
            std::system (("umount " + small.getFullPathName().quoted()).toRawUTF8());
    }

    juce::File small = folder.file ("small");
    // Set by the test after a successful mount, so TearDown knows whether to unmount.
    bool mounted = false;
};

TEST_P (FullDisk, FailsKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    // Mounting needs root; without it the test is skipped, not failed.
    if (! runningAsRoot())
        GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs as root)";
    ASSERT_TRUE (small.createDirectory());
    // A 64 KB tmpfs, too small for any of the outputs.
    mounted = std::system (("mount -t tmpfs -o size=64k tmpfs " + small.getFullPathName().quoted()).toRawUTF8()) == 0;
    if (! mounted)
        GTEST_SKIP() << "this machine does not allow mounting a tmpfs";

    juce::StringArray arguments;
    juce::File target;
    // target is set from the "#" argument before that argument is added, so both use the same
    // file.
    for (const auto* a : GetParam().arguments)
    {
        const juce::String arg (a);
        if (arg.startsWith ("#"))
            target = small.getChildFile (arg.substring (1));
        arguments.add (arg.startsWith ("#") ? target.getFullPathName() : arg.startsWith ("@") ? path (arg.substring (1))
                                                                                              : arg);
    }
    // The small file system now holds exactly this one file.
    ASSERT_TRUE (target.replaceWithText ("what was there before"));

    const auto run = runTool (arguments);
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("cannot write " + target.getFullPathName() + ": no space left on device")) << run.output;
    // A failed write must leave the old contents of the target untouched.
    EXPECT_EQ (target.loadFileAsString(), "what was there before");
    // Only the target may remain on the small file system.
    EXPECT_EQ (small.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1) << "a temporary file was left";
    // In the last case the WAV would fit on the large disk, but nothing may be committed when the
    // report fails.
    EXPECT_FALSE (folder.file ("out.wav").exists()) << "an output was committed although another failed";
}

INSTANTIATE_TEST_SUITE_P (
    Outputs, FullDisk,
    testing::Values (FullDiskCase { "Wav", { "@stereo.wav", "#out.wav" } },
                     FullDiskCase { "Report", { "--report", "#room.png" } },
                     FullDiskCase { "ReportsWithTheWavElsewhere", { "@stereo.wav", "@out.wav", "--report", "#room.png" } }),
    [] (const testing::TestParamInfo<FullDiskCase>& caseInfo) { return std::string (caseInfo.param.name); });

/** A command that must fail: its arguments ("@name" stands for a file in the test folder,
    "%name" for the same file reached through /proc), the exit code and a piece of the message it
    must print. */
struct FailingCommand
{
    const char* name;
    std::vector<const char*> arguments;
    int exitCode;
    // A piece of text the program's output must contain, not the whole message.
    const char* message;
};

void PrintTo (const FailingCommand& command, std::ostream* os)
{
    *os << command.name;
}

/** A WAV header with the given format tag, then `dataBytes` bytes of zeros. */
juce::MemoryBlock wavWithFormat (int formatTag, int bitsPerSample, int dataBytes)
{
    juce::MemoryOutputStream out;
    // One channel at 8000 Hz; frameBytes is bitsPerSample / 8, so (7, 8, 800) gives 800 one-byte
    // frames.
    const int channels = 1, rate = 8000, frameBytes = channels * bitsPerSample / 8;
    out.write ("RIFF", 4);
    // RIFF size: 4 for "WAVE", 8 and 16 for the fmt chunk, 8 for the data chunk's header, then the
    // data.
    out.writeInt (4 + 8 + 16 + 8 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * frameBytes);
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) bitsPerSample);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    // The data bytes are all zero; only the header matters to the program.
    out.writeRepeatedByte (0, (size_t) dataBytes);
    return out.getMemoryBlock();
}

/** A saved-state block around `text` (magic number, length, text, zero byte), as a host keeps it. */
juce::MemoryBlock stateBlock (const juce::String& text)
{
    constexpr int stateMagic = 0x21324356;
    juce::MemoryOutputStream out;
    out.writeInt (stateMagic);
    // The length counts the text's UTF-8 bytes plus the zero byte after them.
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    // Writes the text's bytes and its terminating zero.
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

// The RenderCommand fixture with a FailingCommand as its parameter.
class FailingRenderCommand : public RenderCommand, public testing::WithParamInterface<FailingCommand>
{
};

TEST_P (FailingRenderCommand, ExitsWithItsMessageAndWritesNothing)
{
    folder.file ("garbage.wav").replaceWithText ("this is not audio");
    // Well-formed XML, but plain text without the state block's header.
    folder.file ("garbage.state").replaceWithText ("<PARAMS/>");
    // The framework's XML reader loops for ever on a processing instruction inside an element.
    const auto instruction = stateBlock ("<PARAMS><?x?><PARAM id=\"decay\" value=\"2\"/></PARAMS>");
    folder.file ("instruction.state").replaceWithData (instruction.getData(), instruction.getSize());
    const auto ulaw = wavWithFormat (7, 8, 800);
    folder.file ("ulaw.wav").replaceWithData (ulaw.getData(), ulaw.getSize());
    // 200000 copies of a 9-character element, 1,800,000 bytes, more than 1024 KB.
    folder.file ("huge.state").replaceWithText (juce::String::repeatedString ("<PARAMS/>", 200000));
    // Three channels, one more than the program accepts.
    writeFloatWav (folder.file ("three.wav"), makeNoise (3, 1000, 0.5f), fileRate);
    ASSERT_TRUE (folder.file ("stereo.wav").createSymbolicLink (folder.file ("link.wav"), true));
    // "here" is a link to the scratch folder itself, so "here/stereo.wav" reaches stereo.wav by
    // another path.
    ASSERT_TRUE (folder.file ("here").getParentDirectory().createSymbolicLink (folder.file ("here"), true));
    ASSERT_TRUE (folder.file ("empty-folder").createDirectory());
    // Taken after every setup file exists, so any file a failing run writes or leaves shows up as
    // a difference.
    const auto before = folder.fileNames();
    juce::MemoryBlock input;
    folder.file ("stereo.wav").loadFileAsData (input);

    juce::StringArray arguments;
    for (const auto* a : GetParam().arguments)
    {
        const juce::String arg (a);
        if (arg.startsWith ("@"))
            arguments.add (path (arg.substring (1)));
        else if (arg.startsWith ("%"))
            arguments.add ("/proc/self/root" + path (arg.substring (1)));
        else
            arguments.add (arg);
    }

    const auto run = runTool (arguments);
    EXPECT_EQ (run.exitCode, GetParam().exitCode) << run.output;
    EXPECT_TRUE (run.output.contains (GetParam().message)) << run.output;
    // Temporary files carry ".partial" in their names; messages must name the outputs instead.
    EXPECT_FALSE (run.output.contains (".partial")) << "messages name the outputs, not their temporary files";
    EXPECT_EQ (folder.fileNames(), before) << "files were written or left behind";
    // A folder given as an output must still be there afterwards.
    EXPECT_TRUE (folder.file ("empty-folder").isDirectory());

    juce::MemoryBlock after;
    folder.file ("stereo.wav").loadFileAsData (after);
    // Byte comparison of stereo.wav before and after the run.
    EXPECT_TRUE (after == input) << "the input was changed";
}

INSTANTIATE_TEST_SUITE_P (
    Errors, FailingRenderCommand,
    testing::Values (
        FailingCommand { "UnreadableInput", { "@garbage.wav", "@out.wav" }, 1, "not a WAV, AIFF or FLAC file" },
        FailingCommand { "MissingInput", { "@missing.wav", "@out.wav" }, 1, "no such file" },
        FailingCommand { "InputIsAFolder", { "@empty-folder", "@out.wav" }, 1, "empty-folder: it is a folder" },
        FailingCommand { "UnsupportedWavEncoding", { "@ulaw.wav", "@out.wav" }, 1, "unsupported WAV encoding (\xc2\xb5-law)" },
        FailingCommand { "UnsupportedChannelCount", { "@three.wav", "@out.wav" }, 1, "only mono and stereo" },
        FailingCommand { "UnknownPreset", { "@stereo.wav", "@out.wav", "--preset", "Concert Hall" }, 2, "unknown preset 'Concert Hall'" },
        FailingCommand { "EmptyPreset", { "@stereo.wav", "@out.wav", "--preset", "" }, 2, "--preset needs a value" },
        FailingCommand { "PresetIndexOutOfTable", { "@stereo.wav", "@out.wav", "--preset", "21" }, 2, "unknown preset '21'" },
        FailingCommand { "UnknownParameter", { "@stereo.wav", "@out.wav", "--set", "reverbTime=2" }, 2, "unknown parameter ID 'reverbTime'" },
        FailingCommand { "ValueNotANumber", { "@stereo.wav", "@out.wav", "--set", "decay=long" }, 2, "'long' is not a number" },
        FailingCommand { "OutputIsTheInput", { "@stereo.wav", "@stereo.wav" }, 2, "is the input path" },
        FailingCommand { "OutputIsTheInputByALink", { "@stereo.wav", "@link.wav" }, 2, "is the input path" },
        FailingCommand { "OutputIsTheInputThroughALinkedFolder", { "@stereo.wav", "@here/stereo.wav" }, 2, "is the input path" },
        FailingCommand { "OutputIsTheInputThroughProc", { "@stereo.wav", "%stereo.wav" }, 2, "is the input path" },
        FailingCommand { "ReportIsTheInput", { "--report", "@here/stereo.wav", "--state", "@stereo.wav" }, 2, "is the input path" },
        FailingCommand { "OnePathForTwoOutputs", { "@stereo.wav", "@out.wav", "--save-state", "@here/out.wav" }, 2, "is given for two outputs" },
        FailingCommand { "OutputIsAFolder", { "@stereo.wav", "@empty-folder" }, 1, "empty-folder: it is a folder" },
        FailingCommand { "OutputIsADevice", { "@stereo.wav", "/dev/null" }, 1, "/dev/null: it is not a regular file" },
        FailingCommand { "ReportsIntoAFile", { "--report-all", "@garbage.wav" }, 1, "garbage.wav: it is not a folder" },
        FailingCommand { "NotAStateFile", { "@stereo.wav", "@out.wav", "--state", "@garbage.state" }, 2, "not an Auralith Reverb state file" },
        FailingCommand { "StateWithAProcessingInstruction", { "@stereo.wav", "@out.wav", "--state", "@instruction.state" }, 2, "not an Auralith Reverb state file" },
        FailingCommand { "StateFromADevice", { "@stereo.wav", "@out.wav", "--state", "/dev/zero" }, 2, "/dev/zero: it is not a regular file" },
        FailingCommand { "StateTooLarge", { "@stereo.wav", "@out.wav", "--state", "@huge.state" }, 2, "it is larger than 1024 KB" },
        FailingCommand { "LaterOutputFails", { "@stereo.wav", "@out.wav", "--save-state", "@no-such-folder/room.state" }, 1, "cannot write" }),
    [] (const testing::TestParamInfo<FailingCommand>& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
