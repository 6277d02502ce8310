// auralith-render: renders audio through the plug-in offline and measures its rooms.
#include "AudioFiles.h"
#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "ParameterTables.h"
#include "PluginProcessor.h"
#include "RenderOptions.h"
#include "RoomPresets.h"
#include "RoomResponse.h"
#include "RoomSummary.h"

#include <chrono>
#include <iostream>
#include <unistd.h>

namespace
{
using namespace auralith::render;

// Usage mistakes (bad arguments, a bad room setup, a path mistake reported by checkPaths) end with
// 2, and failures while running end with 1.
constexpr int exitFailure = 1, exitUsage = 2;
constexpr int progressBarWidth = 40;
// Long renders only: a bar for a file that renders in a blink would just flicker.
constexpr double progressMinimumSeconds = 5.0;
const juce::String programName ("auralith-render");

void printError (const juce::String& message)
{
    std::cerr << programName << ": error: " << message << "\n";
}

void printWarnings (const juce::StringArray& warnings)
{
    for (const auto& w : warnings)
        std::cerr << programName << ": warning: " << w << "\n";
}

/** Draws a progress bar on standard error, which must be a terminal. */
class ProgressBar
{
public:
    explicit ProgressBar (double rate) : sampleRate (rate) {}
    ~ProgressBar() { finish(); }

    void update (juce::int64 done, juce::int64 inputSamples)
    {
        // The percentage is capped at 100 because `done` keeps growing through the tail, and an
        // input that announces no length shows 100. For example, 441000 of 882000 samples gives
        // 50.
        const int percent = inputSamples > 0 ? (int) juce::jmin ((juce::int64) 100, 100 * done / inputSamples) : 100;
        const bool inTail = done > inputSamples;
        // Tail time in tenths of a second: 22050 samples past the input at 44100 Hz gives 5, shown
        // as "tail 0.5 s".
        const int tailTenths = inTail ? (int) ((double) (done - inputSamples) / sampleRate * 10.0) : 0;
        // The bar is redrawn only when its text would change, so a callback after every block does
        // not flood the terminal.
        if (percent == lastPercent && tailTenths == lastTailTenths)
            return;
        lastPercent = percent;
        lastTailTenths = tailTenths;

        // At 50 %, 20 of the 40 cells are filled.
        const int filled = percent * progressBarWidth / 100;
        // "\r" returns to the start of the line, so each draw overwrites the last, and the
        // trailing spaces cover what a longer earlier line left behind.
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (progressBarWidth - filled), '.')
                  << "] " << percent << " %";
        if (inTail)
            std::cerr << "  tail " << juce::String (tailTenths / 10.0, 1) << " s";
        std::cerr << "   " << std::flush;
        shown = true;
    }

    void finish()
    {
        if (shown)
            std::cerr << "\r" << std::string (progressBarWidth + 40, ' ') << "\r" << std::flush;
        shown = false;
    }

private:
    double sampleRate;
    int lastPercent = -1, lastTailTenths = -1;
    bool shown = false;
};

/** The program, its package and the plug-in's version on the first line (the form that help2man and
    packaging tools read), then the licence. */
juce::String versionText()
{
    return programName + " (" JucePlugin_Name ") " JucePlugin_VersionString "\n"
                         "License GPLv3: GNU GPL version 3 <https://gnu.org/licenses/gpl.html>.\n"
                         "This is free software: you are free to change and redistribute it.\n"
                         "There is NO WARRANTY, to the extent permitted by law.\n";
}

juce::String seconds (double s) { return juce::String (s, 2) + " s"; }

/** Renders the input into a pending WAV file; returns an error, empty on success. */
juce::String renderAudio (const RenderOptions& options, AuralithAudioProcessor& processor, PendingOutputs& outputs,
                          juce::String& summary)
{
    AudioFileInput file;
    // The demo buffer is built only for --demo. BufferInput keeps a reference to it, so both stay
    // locals of this function and outlive the render.
    const auto demo = options.demo ? makeDemoSignal() : juce::AudioBuffer<float>();
    BufferInput demoInput (demo);
    if (! options.demo)
        if (auto error = file.open (options.input); error.isNotEmpty())
            return error;
    RenderInput& input = options.demo ? static_cast<RenderInput&> (demoInput) : file;
    const double sampleRate = options.demo ? demoSampleRate : file.getSampleRate();

    WavFileOutput wav;
    // The WAV file always has 2 channels, because the renderer's output is stereo even for a mono
    // input.
    if (auto error = wav.open (outputs, options.output, sampleRate, 2, options.bits); error.isNotEmpty())
        return error;

    const auto inputSeconds = (double) input.getAnnouncedLength() / sampleRate;
    std::unique_ptr<ProgressBar> bar;
    // The bar appears only when standard error is a terminal and the input announces at least 5 s,
    // so a 3 s file renders without one.
    if (isatty (STDERR_FILENO) && inputSeconds >= progressMinimumSeconds)
        bar = std::make_unique<ProgressBar> (sampleRate);

    const auto started = std::chrono::steady_clock::now();
    // The output callback returns wav.write's result, so a failed write stops the render. The
    // progress callback checks for a missing bar on every call.
    const auto result = OfflineRenderer (processor).render (
        input, sampleRate, options.render, [&wav] (const juce::AudioBuffer<float>& audio, int n) { return wav.write (audio, n); },
        [&bar] (juce::int64 done, juce::int64 inputSamples) { if (bar != nullptr) bar->update (done, inputSamples); });
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    // The bar is cleared before any warning is printed, so warnings do not land on the bar's line.
    bar.reset();
    wav.close();

    if (result.layoutRefused)
        return "the plug-in refused a " + juce::String (input.getNumChannels()) + "-channel input";
    // A stopped output means a WAV write failed, and its reason is taken from the first failure
    // recorded among the pending files.
    if (result.outputStopped)
        return outputs.firstFailure();
    // A WAV file cannot say "not a number": the integer format would hold garbage and a peak
    // taken over such samples would be meaningless, so the render is refused rather than written.
    if (const auto bad = wav.getNonFiniteSamples(); bad > 0)
        return "the rendered audio holds " + juce::String (bad) + " samples that are not finite (NaN or infinite)"
               + (options.demo ? juce::String() : "; check the input " + options.input.getFullPathName() + " and the settings");
    // A file shorter than its header claims still counts as a success: what it holds is rendered,
    // with a warning.
    if (! options.demo && file.endedEarly())
        printWarnings ({ options.input.getFullPathName() + " ends after " + seconds ((double) result.inputSamples / sampleRate)
                         + " of the " + seconds (inputSeconds) + " its header claims; rendered the audio that is there" });
    if (result.tailCutAtLimit)
        printWarnings ({ "the tail was still above -90 dBFS at the " + seconds (options.render.tailLimitSeconds)
                         + " limit (--tail)" });

    // The length includes the tail, and the elapsed time has a floor of 1 µs so the real-time
    // factor never divides by zero: 10 s of audio rendered in 2 s shows "5.0x real time".
    const auto length = (double) (result.inputSamples + result.tailSamples) / sampleRate;
    summary << "wrote " << options.output.getFullPathName() << ": " << seconds (length) << " ("
            << seconds ((double) result.inputSamples / sampleRate) << " input + "
            << seconds ((double) result.tailSamples / sampleRate) << " tail), " << juce::String (sampleRate, 0) << " Hz, "
            << options.bits << (options.bits == 32 ? "-bit float" : "-bit") << ", peak "
            << juce::String (juce::Decibels::gainToDecibels (wav.getPeak(), -200.0f), 1) << " dBFS, "
            << juce::String (length / juce::jmax (1.0e-6, elapsed.count()), 1) << "x real time";
    return {};
}

/** Measures one room and queues its report picture; returns an error, empty on success. */
juce::String reportRoom (const RoomSetup& setup, double sampleRate, const juce::File& target, PendingOutputs& outputs,
                         RoomResponse& room, juce::StringArray& warnings)
{
    // A failed measurement returns before anything is drawn, and the picture becomes only a
    // pending output until commit.
    if (auto error = measureRoomSetup (setup, sampleRate, room, warnings); error.isNotEmpty())
        return error;
    return writePngFile (outputs, target, drawReport (room));
}

juce::String measuredText (const RoomMeasurement& m)
{
    return "RT60 " + seconds (m.rt60()) + ", EDT " + seconds (m.edt());
}

/** Reports every preset into a folder, with the summary tables; returns an error, empty on success. */
juce::String reportAllRooms (const RenderOptions& options, PendingOutputs& outputs, juce::StringArray& lines)
{
    const auto& dir = options.reportAllDirectory;
    if (auto error = outputs.createFolder (dir); error.isNotEmpty())
        return error;

    std::vector<RoomSummaryRow> rows;
    juce::StringArray ignoredWarnings; // already shown for the user's own settings
    // Every preset is measured with the user's room settings, with only the preset replaced by its
    // index.
    for (int index = 0; index < (int) auralith::RoomPresets.size(); ++index)
    {
        auto setup = options.room;
        setup.preset = juce::String (index);
        const auto& preset = auralith::RoomPresets[(size_t) index];
        const juce::String name (preset.name.data(), preset.name.size());
        const auto file = reportFileName (index, name);

        RoomResponse room;
        if (auto error = reportRoom (setup, options.reportSampleRate, dir.getChildFile (file), outputs, room, ignoredWarnings);
            error.isNotEmpty())
            return error;

        const auto& m = room.measurement;
        rows.push_back ({ index, name, preset.decay, m.rt60(), m.edt(), m.trebleRatio(), file });
        std::cerr << "  " << name << ": " << measuredText (m) << "\n";
    }

    // Both summaries are written after the loop, so they list every room that was measured.
    for (const auto& [file, text] : { std::pair { summaryCsvName, summaryCsv (rows) },
                                      std::pair { summaryMarkdownName, summaryMarkdown (rows) } })
        if (auto error = outputs.write (dir.getChildFile (file), text.toRawUTF8(), text.getNumBytesAsUTF8());
            error.isNotEmpty())
            return error;
    lines.add ("wrote " + juce::String (rows.size()) + " room reports, summary.csv and summary.md to " + dir.getFullPathName());
    return {};
}

int run (const RenderOptions& options)
{
    // Help, version and the listings return before any path is checked or any file is created.
    if (options.help)
    {
        std::cout << usageText();
        return 0;
    }
    if (options.version)
    {
        std::cout << versionText();
        return 0;
    }
    if (options.listPresets || options.listParams)
    {
        // A fresh processor, so the parameter table shows the values a new instance holds.
        AuralithAudioProcessor processor;
        std::cout << (options.listPresets ? presetTable() : juce::String())
                  << (options.listPresets && options.listParams ? "\n" : "")
                  << (options.listParams ? parameterTable (processor) : juce::String());
        return 0;
    }

    bool usageMistake = false;
    if (auto error = checkPaths (options, usageMistake); error.isNotEmpty())
    {
        printError (error);
        return usageMistake ? exitUsage : exitFailure;
    }

    AuralithAudioProcessor processor;
    juce::StringArray warnings;
    // The room setup is applied before any output is opened, and a setup the processor rejects
    // counts as a usage mistake.
    if (auto error = applyRoomSetup (processor, options.room, warnings); error.isNotEmpty())
    {
        printError (error);
        return exitUsage;
    }
    printWarnings (warnings);

    // Every output stays a temporary file until commit. When run returns early with an error, the
    // destructor of `outputs` removes the temporaries and the folders created for them.
    PendingOutputs outputs;
    juce::StringArray lines;
    juce::String error;

    if (options.rendersAudio())
    {
        juce::String summary;
        error = renderAudio (options, processor, outputs, summary);
        lines.add (summary);
    }

    // Each step runs only while no earlier step has failed, and the state is taken from the
    // processor that did the render.
    if (error.isEmpty() && options.saveState != juce::File())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        error = outputs.write (options.saveState, state.getData(), state.getSize());
        // The line is collected at once but printed only when the whole run commits.
        lines.add ("wrote the state to " + options.saveState.getFullPathName());
    }

    if (error.isEmpty() && options.report != juce::File())
    {
        RoomResponse room;
        juce::StringArray repeated; // the same warnings as above
        // `room` is filled by the measurement, and its title and values go into the line below.
        error = reportRoom (options.room, options.reportSampleRate, options.report, outputs, room, repeated);
        lines.add ("wrote the room report " + options.report.getFullPathName() + " (" + room.text.title + ": "
                   + measuredText (room.measurement) + ")");
    }

    if (error.isEmpty() && options.reportAllDirectory != juce::File())
        error = reportAllRooms (options, outputs, lines);

    // Commit runs only after every step succeeded. The collected lines are printed after it, so
    // standard output never reports a file that did not reach its target.
    if (error.isEmpty())
        error = outputs.commit();

    if (error.isNotEmpty())
    {
        printError (error);
        return exitFailure;
    }

    for (const auto& line : lines)
        std::cout << line << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The handler is installed first, on the main thread, which is the one that later creates the
    // outputs; a signal that reaches another thread is passed on to it.
    removeTemporariesOnSignals();
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Relative paths in the arguments are resolved against the current folder.
    const auto parsed = parseOptions (arguments, juce::File::getCurrentWorkingDirectory());
    if (parsed.error.isNotEmpty())
    {
        printError (parsed.error);
        std::cerr << "Try '" << programName << " --help' for more information.\n";
        return exitUsage;
    }

    const auto status = run (parsed.options);
    // Output that did not arrive (a full disk, for example) makes the run a failure.
    if (! std::cout.flush())
    {
        printError ("cannot write to standard output");
        return exitFailure;
    }
    return status;
}
