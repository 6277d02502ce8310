// auralith-bench-host: measures the CPU time LV2 and VST3 plug-ins spend processing a fixed signal.
#include "BenchSignal.h"
#include "PluginHosting.h"

#include <algorithm>
#include <ctime>
#include <iostream>
#include <xmmintrin.h>

namespace
{
// Exit codes: 1 when a plug-in fails to load or to produce finite output, 2 for bad options or an
// unknown reference.
constexpr int exitFailure = 1, exitUsage = 2;
constexpr double sampleRate = 48000.0;
constexpr unsigned denormalBits = 0x8040; // MXCSR flush-to-zero (bit 15) and denormals-are-zero (bit 6)
const juce::String programName ("auralith-bench-host");

const char* const helpText = R"(Usage: auralith-bench-host [options] PLUGIN [--label TEXT] [--set KEY=VALUE]... [PLUGIN ...]

Measures the CPU time plug-ins spend processing: each PLUGIN (an LV2 URI or the path of a VST3
bundle) is prepared at 48 kHz and runs a fixed 60 s stereo signal (pink-noise bursts and a kick every
2 s with silence between them, made in memory with a fixed seed) in fixed blocks. Only the processing
loop is timed, with the thread's CPU time (CLOCK_THREAD_CPUTIME_ID); the input is copied into the
block buffer and the output out of it inside that loop, as a host does. A plug-in with one input gets
the left channel. Floating-point mode: flush-to-zero and denormals-are-zero are cleared before every
pass, as on a host's audio thread that never set them (plug-ins may still set them inside their
processing); --ftz sets both instead.

With several plug-ins the rounds interleave: round 1 of each plug-in at each block size, then round 2
of each, ..., the order rotated every round, so load on a shared machine hits all of them alike. A
round is the median of --passes passes over the signal (the plug-in's state carries on between them).
Prints a Markdown table: per plug-in and block size, the median over rounds of the nanoseconds of CPU
time per stereo frame (min-max over rounds), the realtime factor, and the ratio to the reference.

Plug-in options (apply to the PLUGIN before them):
  --label TEXT         name in the table (default: the plug-in's name)
  --set KEY=VALUE      parameter by ID (LV2: the port symbol or the parameter's URI, or the URI's
                       end after ':'; VST3: the number, or a JUCE plug-in's own parameter ID), else
                       by name (any case), else by index (--list-params shows them); VALUE in the parameter's own units (dB, %, seconds...),
                       an entry index for choices. Repeatable.
Options:
  --block N[,N...]     block sizes in frames (default 256)
  --rounds N           rounds (default 1)
  --passes N           passes per round (default 3)
  --reference LABEL    the plug-in the others are compared with, by label or position from 1
                       (default: the first)
  --seconds S          signal length (default 60)
  --lv2-path DIRS      folders holding LV2 bundles, ':' between them, searched besides ~/.lv2,
                       /usr/lib/lv2, /usr/local/lib/lv2 and LV2_PATH (the standard folders win when
                       a URI is in two places)
  --ftz                set flush-to-zero and denormals-are-zero instead of clearing them
  --list-params        list each plug-in's parameters (index, ID, name, value) and stop
  --help               this text
Exit status: 0, 1 when a plug-in cannot be loaded or its output is not finite, 2 for bad options.
)";

void printError (const juce::String& message) { std::cerr << programName << ": error: " << message << "\n"; }

// One plug-in from the command line: its identifier, an optional label, and the --set pairs in the
// order given.
struct PluginRequest
{
    juce::String identifier, label;
    std::vector<std::pair<juce::String, float>> settings;
};

struct Options
{
    std::vector<PluginRequest> plugins;
    std::vector<int> blocks { 256 };
    int rounds = 1, passes = 3;
    double seconds = 60.0;
    juce::String reference;
    juce::FileSearchPath lv2Folders;
    bool flushDenormals = false, listParameters = false, help = false;
};

// Accepts digits only, with at most nine of them, so the value always fits in an int; "0" parses
// but is rejected as not positive.
bool parsePositiveInt (const juce::String& text, int& value)
{
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 9)
        return false;
    value = text.getIntValue();
    return value > 0;
}

bool parseNumber (const juce::String& text, double& value)
{
    // The character check only screens out obvious junk; getDoubleValue does the actual parsing,
    // and a result of inf or NaN is refused.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
        return false;
    value = trimmed.getDoubleValue();
    return std::isfinite (value);
}

// Parses the command line into `options`; returns an error message, empty on success.
juce::String parseOptions (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = arg == "--label" || arg == "--set" || arg == "--block" || arg == "--rounds"
                                || arg == "--passes" || arg == "--reference" || arg == "--seconds"
                                || arg == "--lv2-path";
        // A value-taking option is always followed by a value, even one that begins with "-", so
        // "--label --ftz" labels the plug-in "--ftz".
        if (needsValue && i + 1 >= args.size())
            return arg + " needs a value";
        const auto value = needsValue ? args[++i] : juce::String();

        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--ftz")
            options.flushDenormals = true;
        else if (arg == "--list-params")
            options.listParameters = true;
        else if (arg == "--label" || arg == "--set")
        {
            if (options.plugins.empty())
                return arg + " must follow the plug-in it applies to";
            auto& plugin = options.plugins.back();
            if (arg == "--label")
                plugin.label = value;
            else
            {
                double number = 0.0;
                // Splits at the last "=", so the key may itself contain "=" while the value may
                // not.
                const auto key = value.upToLastOccurrenceOf ("=", false, false);
                if (! value.contains ("=") || key.isEmpty()
                    || ! parseNumber (value.fromLastOccurrenceOf ("=", false, false), number))
                    return "--set wants KEY=NUMBER, not \"" + value + "\"";
                plugin.settings.emplace_back (key, (float) number);
            }
        }
        else if (arg == "--block")
        {
            // The first --block replaces the default 256, and a later --block replaces the earlier
            // list, so only the last one counts.
            options.blocks.clear();
            for (const auto& item : juce::StringArray::fromTokens (value, ",", ""))
            {
                int block = 0;
                if (! parsePositiveInt (item.trim(), block) || block > 65536)
                    return "--block wants sizes from 1 to 65536, not \"" + value + "\"";
                options.blocks.push_back (block);
            }
        }
        else if (arg == "--rounds" || arg == "--passes")
        {
            if (! parsePositiveInt (value, arg == "--rounds" ? options.rounds : options.passes))
                return arg + " wants a positive whole number, not \"" + value + "\"";
        }
        else if (arg == "--seconds")
        {
            if (! parseNumber (value, options.seconds) || options.seconds <= 0.0 || options.seconds > 3600.0)
                return "--seconds wants a length from 0 to 3600, not \"" + value + "\"";
        }
        else if (arg == "--reference")
            options.reference = value;
        else if (arg == "--lv2-path")
            options.lv2Folders.addPath (juce::FileSearchPath (value.replaceCharacter (':', ';')));
        else if (arg.startsWith ("-") && arg != "-")
            return "unknown option " + arg;
        else
            options.plugins.push_back ({ arg, {}, {} });
    }
    if (options.plugins.empty() && ! options.help)
        return "no plug-in given";
    return {};
}

// One plug-in at one block size, with the CPU time of each of its rounds.
struct Configuration
{
    const PluginRequest* request = nullptr;
    juce::String label;
    int block = 0;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> blockBuffer;
    std::vector<double> roundSeconds;
};

double threadCpuSeconds()
{
    // CPU time of this thread only, so time spent in other threads is not counted, nor is time the
    // thread spends waiting.
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// The timed loop: the signal through the plug-in block by block, into `output`. Not inlined, so that
// callgrind can count its instructions alone (--toggle-collect='*processSignal*').
[[gnu::noinline]] void processSignal (Configuration& c, const juce::AudioBuffer<float>& input,
                                      juce::AudioBuffer<float>& output, juce::MidiBuffer& midi)
{
    // Plug-in channel counts are read once per pass; prepare has already checked that there is at
    // least one of each.
    const auto inputs = c.plugin->getTotalNumInputChannels();
    const auto outputs = c.plugin->getTotalNumOutputChannels();
    const auto channels = c.blockBuffer.getNumChannels();
    const auto length = input.getNumSamples();
    // The final block is shorter when the length is not a multiple of the block size: 100 frames
    // at block 64 gives blocks of 64 and 36.
    for (int start = 0; start < length; start += c.block)
    {
        const auto n = std::min (c.block, length - start);
        // This buffer refers to blockBuffer's channel memory with n frames, so each block reuses
        // storage that prepare already allocated.
        juce::AudioBuffer<float> block (c.blockBuffer.getArrayOfWritePointers(), channels, n);
        for (int channel = 0; channel < inputs; ++channel)
            block.copyFrom (channel, 0, input, channel % input.getNumChannels(), start, n);
        // Channels the plug-in does not read as input are cleared, so output-only channels start
        // each block at zero.
        for (int channel = inputs; channel < channels; ++channel)
            block.clear (channel, 0, n);
        // Emptied before each block because processBlock may leave MIDI events in the buffer.
        midi.clear();
        c.plugin->processBlock (block, midi);
        for (int channel = 0; channel < outputs; ++channel)
            output.copyFrom (channel, start, block, channel, 0, n);
    }
}

bool allFinite (const juce::AudioBuffer<float>& buffer, int channels)
{
    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        if (! std::all_of (samples, samples + buffer.getNumSamples(), [] (float x) { return std::isfinite (x); }))
            return false;
    }
    return true;
}

// Takes its argument by value, so sorting leaves the caller's order intact. Rounds and passes are
// at least 1, so the vector is never empty.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void setFloatingPointMode (bool flushDenormals)
{
    // Only the two denormal bits change; rounding mode and exception masks keep their current
    // values.
    const auto mode = _mm_getcsr();
    _mm_setcsr (flushDenormals ? (mode | denormalBits) : (mode & ~denormalBits));
}

void listParameters (const Configuration& c)
{
    std::cout << c.label << " (" << c.request->identifier << "):\n";
    const auto& parameters = c.plugin->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* p = parameters[i];
        // An ID is printed only for parameters that are HostedAudioProcessorParameter; the rest
        // get an empty column.
        const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (p);
        std::cout << "  " << i << "  " << (hosted != nullptr ? hosted->getParameterID() : juce::String())
                  << "  \"" << p->getName (256) << "\"  " << p->getCurrentValueAsText() << "\n";
    }
}

// Loads and prepares one configuration and applies its settings; returns an error message.
juce::String prepare (Configuration& c, auralith::hosting::PluginLoader& loader, bool announce)
{
    juce::String error;
    c.plugin = loader.load (c.request->identifier, sampleRate, c.block, error);
    if (c.plugin == nullptr)
        return c.request->identifier + ": " + error;
    // The label is fixed on each configuration: the --label text if given, otherwise the plug-in's
    // own name.
    if (c.label.isEmpty())
        c.label = c.request->label.isNotEmpty() ? c.request->label : c.plugin->getName();
    // Realtime mode, as on a host's audio thread, and prepared at the configuration's own block
    // size, which is also the largest block processSignal sends.
    c.plugin->setNonRealtime (false);
    c.plugin->setRateAndBufferSizeDetails (sampleRate, c.block);
    c.plugin->prepareToPlay (sampleRate, c.block);
    if (c.plugin->getTotalNumInputChannels() < 1 || c.plugin->getTotalNumOutputChannels() < 1)
        return c.label + " has no audio input or no audio output";
    // Wide enough for both the inputs written into it and the outputs read back out of it.
    c.blockBuffer.setSize (std::max (c.plugin->getTotalNumInputChannels(), c.plugin->getTotalNumOutputChannels()),
                           c.block);
    c.blockBuffer.clear();

    // Settings are applied after prepareToPlay, in command-line order, so a key given twice keeps
    // its last value.
    for (const auto& [key, value] : c.request->settings)
    {
        auto* parameter = auralith::hosting::findParameter (*c.plugin, key);
        if (parameter == nullptr)
            return c.label + " has no parameter \"" + key + "\" (--list-params lists them)";
        auralith::hosting::setParameterValue (*parameter, value);
        if (announce)
            std::cerr << c.label << " @" << c.block << ": " << parameter->getName (256) << " = "
                      << parameter->getCurrentValueAsText() << "\n";
    }
    return {};
}

juce::String formatRatio (double ratio) { return juce::String (ratio, 2) + juce::String::fromUTF8 ("×"); }

void printTable (const std::vector<Configuration>& configurations, const std::vector<int>& blocks,
                 const Configuration* const* references, const Options& options, int frames)
{
    // One header group per block size; the plug-in rows follow in the same column order.
    std::cout << "| Plug-in |";
    for (const auto block : blocks)
        std::cout << " ns/frame @" << block << " (min-max) | Realtime @" << block << " | vs reference @" << block
                  << " |";
    std::cout << "\n|---|";
    for (size_t i = 0; i < blocks.size(); ++i)
        std::cout << "---:|---:|---:|";
    std::cout << "\n";

    const auto nsPerFrame = [frames] (double seconds) { return 1e9 * seconds / frames; };
    // Configurations are plug-in-major, so row steps by the number of block sizes and row + b is
    // that plug-in at blocks[b].
    for (size_t row = 0; row < configurations.size(); row += blocks.size())
    {
        std::cout << "| " << configurations[row].label << " |";
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            const auto& c = configurations[row + b];
            const auto [lowest, highest] = std::minmax_element (c.roundSeconds.begin(), c.roundSeconds.end());
            const auto seconds = median (c.roundSeconds);
            // Example: 60 s at 48 kHz is 2,880,000 frames; a median of 0.288 s gives 100.0
            // ns/frame and a realtime factor of 60 / 0.288, about 208.3×.
            std::cout << " " << juce::String (nsPerFrame (seconds), 1) << " (" << juce::String (nsPerFrame (*lowest), 1)
                      << "-" << juce::String (nsPerFrame (*highest), 1) << ") | "
                      << juce::String (frames / sampleRate / seconds, 1) << juce::String::fromUTF8 ("×") << " | "
                      << formatRatio (seconds / median (references[b]->roundSeconds)) << " |";
        }
        std::cout << "\n";
    }
    std::cout << "\n"
              << juce::String (frames / sampleRate, 1) << " s at " << (int) sampleRate << " Hz per pass, median of "
              << options.passes << " passes per round, median over " << options.rounds
              << " rounds; thread CPU time; flush-to-zero and denormals-are-zero "
              << (options.flushDenormals ? "set" : "cleared") << ". Reference: " << references[0]->label << ".\n";
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    Options options;
    if (const auto error = parseOptions (args, options); error.isNotEmpty())
    {
        printError (error + " (--help explains the options)");
        return exitUsage;
    }
    if (options.help)
    {
        std::cout << helpText;
        return 0;
    }

    // The GUI initialiser sets up JUCE's message manager and runtime, which plug-in loading
    // expects; it lives until main returns.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    auto lv2Folders = options.lv2Folders;
    // LV2_PATH is added after the --lv2-path folders.
    if (const auto lv2Path = juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}); lv2Path.isNotEmpty())
        lv2Folders.addPath (juce::FileSearchPath (lv2Path.replaceCharacter (':', ';')));
    auralith::hosting::PluginLoader loader (lv2Folders);

    // Plug-in by plug-in, one configuration per block size.
    std::vector<Configuration> configurations;
    // Every configuration is loaded and prepared before any timing starts, so load time never
    // counts toward a round.
    configurations.reserve (options.plugins.size() * options.blocks.size());
    for (const auto& request : options.plugins)
        for (const auto block : options.blocks)
        {
            auto& c = configurations.emplace_back();
            c.request = &request;
            c.block = block;
            // announce is true only at the first block size, so each plug-in's settings are
            // reported once.
            if (const auto error = prepare (c, loader, block == options.blocks.front()); error.isNotEmpty())
            {
                printError (error);
                return exitFailure;
            }
            if (options.listParameters)
            {
                listParameters (c);
                // With --list-params only the first block size of each plug-in is loaded, and the
                // listing replaces the benchmark.
                break;
            }
        }
    if (options.listParameters)
        return 0;

    // The reference, per block size.
    const auto blockCount = options.blocks.size();
    size_t referenceRow = 0;
    if (options.reference.isNotEmpty())
    {
        int position = 0;
        // configurations.size() serves as "not found". A label match is tried first, taking the
        // first plug-in that has that label; only then is the text read as a 1-based position.
        referenceRow = configurations.size();
        for (size_t row = 0; row < configurations.size(); row += blockCount)
            if (configurations[row].label == options.reference && referenceRow == configurations.size())
                referenceRow = row;
        if (referenceRow == configurations.size() && parsePositiveInt (options.reference, position)
            && (size_t) position <= options.plugins.size())
            referenceRow = ((size_t) position - 1) * blockCount;
        if (referenceRow == configurations.size())
        {
            printError ("no plug-in labelled \"" + options.reference + "\" to compare with");
            return exitUsage;
        }
    }
    std::vector<const Configuration*> references;
    for (size_t b = 0; b < blockCount; ++b)
        references.push_back (&configurations[referenceRow + b]);

    const auto input = auralith::bench::makeBenchSignal (sampleRate, options.seconds);
    const auto frames = input.getNumSamples();
    // The output buffer has at least the signal's two channels, and as many as the widest
    // blockBuffer, so copying any plug-in output channel into it stays in range.
    auto maxChannels = 2;
    for (const auto& c : configurations)
        maxChannels = std::max (maxChannels, c.blockBuffer.getNumChannels());
    juce::AudioBuffer<float> output (maxChannels, frames);
    juce::MidiBuffer midi;
    // Room is made in advance so that resizing MIDI storage is less likely to happen inside the
    // timed loop.
    midi.ensureSize (4096);

    const auto count = configurations.size();
    for (int round = 0; round < options.rounds; ++round)
    {
        for (size_t k = 0; k < count; ++k)
        {
            // Rotation moves the start along one configuration per round: with 4 configurations,
            // round 2 runs 2, 3, 0, 1.
            auto& c = configurations[(k + (size_t) round) % count];
            std::vector<double> passSeconds;
            for (int pass = 0; pass < options.passes; ++pass)
            {
                // Set again before every pass because a plug-in may change MXCSR inside its
                // processing, and the next pass must start from the mode that was asked for.
                setFloatingPointMode (options.flushDenormals);
                const auto start = threadCpuSeconds();
                processSignal (c, input, output, midi);
                passSeconds.push_back (threadCpuSeconds() - start);
                // Checked after timing stops, so the scan adds nothing to the measured CPU time.
                // Only the plug-in's output channels are checked.
                if (! allFinite (output, c.plugin->getTotalNumOutputChannels()))
                {
                    printError (c.label + " at block " + juce::String (c.block) + " put out non-finite samples");
                    return exitFailure;
                }
            }
            c.roundSeconds.push_back (median (passSeconds));
            // The peak is printed once, from the last pass of the first round, as a check that the
            // plug-in actually produced signal.
            if (round == 0)
            {
                auto peak = 0.0f;
                for (int channel = 0; channel < c.plugin->getTotalNumOutputChannels(); ++channel)
                    peak = std::max (peak, output.getMagnitude (channel, 0, frames));
                std::cerr << c.label << " @" << c.block << ": output peak "
                          << juce::String (juce::Decibels::gainToDecibels (peak), 1) << " dBFS\n";
            }
        }
        std::cerr << "round " << round + 1 << "/" << options.rounds << " done\n";
    }

    printTable (configurations, options.blocks, references.data(), options, frames);
    // Resources are released only after a full run; the early error returns skip this step.
    for (auto& c : configurations)
        c.plugin->releaseResources();
    return 0;
}
