/*
 * Turns the command-line arguments into RenderOptions. A one-pass Parser reads the arguments from
 * left to right and takes an option's value from the argument after it. It keeps only the first
 * error it meets, and the loop stops there. Arguments that are not options are collected and then
 * become the input and output, depending on whether --demo was given. outputFiles lists every file
 * a run writes, and checkPaths uses that list to reject outputs that clash with an input or with
 * each other before it tests each target on disk.
 */
#include "RenderOptions.h"

#include "AudioFiles.h"
#include "OutputFiles.h"
#include "RoomSummary.h"

#include <cmath>

namespace auralith::render
{
namespace
{
// Upper limit for --block; the usage text quotes the same 1..8192 range, so change both together.
constexpr int largestBlock = 8192;

/** Reads the option arguments one by one, reporting the first mistake. */
class Parser
{
public:
    // Only a reference to the argument list is stored, so the list must outlive the Parser;
    // parseOptions builds and runs the Parser in one expression, which keeps this true.
    Parser (const juce::StringArray& args, const juce::File& cwd) : arguments (args),
                                                                    workingDirectory (cwd) {}

    // Flags that appear twice are simply set again. A repeated value option overwrites the earlier
    // value, while each --set adds one more setting. After "--", every argument is positional,
    // even "--help". A lone "-" is also positional, because of the length check.
    ParsedOptions run()
    {
        juce::StringArray positional;
        bool optionsEnded = false;
        // Stops at the first error, so no argument after the faulty one is looked at.
        while (error.isEmpty() && next < arguments.size())
        {
            const auto arg = arguments[next++];
            // clang-format off
            if (optionsEnded)                             positional.add (arg);
            else if (arg == "--")                         optionsEnded = true;
            else if (arg == "--help" || arg == "-h")      o.help = true;
            else if (arg == "--version")                  o.version = true;
            else if (arg == "--list-presets")             o.listPresets = true;
            else if (arg == "--list-params")              o.listParams = true;
            else if (arg == "--demo")                     o.demo = true;
            else if (arg == "--preset")                   o.room.preset = nonEmptyValue (arg);
            else if (arg == "--set")                      addSetting (value (arg));
            else if (arg == "--state")                    o.room.stateFile = file (value (arg));
            else if (arg == "--save-state")               o.saveState = file (value (arg));
            else if (arg == "--report")                   o.report = file (value (arg));
            else if (arg == "--report-all")               o.reportAllDirectory = file (value (arg));
            else if (arg == "--tail")                     o.render.tailLimitSeconds = number (arg, 0.0, 3600.0);
            else if (arg == "--rate")                     o.reportSampleRate = number (arg, lowestSampleRate, highestSampleRate);
            else if (arg == "--block")                    o.render.blockSize = wholeNumber (arg, 1, largestBlock);
            else if (arg == "--bits")                     o.bits = bitDepth (arg);
            else if (arg.startsWith ("-") && arg.length() > 1) fail ("unknown option " + arg);
            else                                          positional.add (arg);
            // clang-format on
        }

        // The positional count is judged only after every option is known, because --demo changes
        // how many file names are expected.
        if (error.isEmpty())
            checkFiles (positional);
        // The options are returned even when there is an error, so callers must check the error
        // first.
        return { o, error };
    }

private:
    // Later calls are ignored, so the message always describes the earliest mistake on the command
    // line.
    void fail (const juce::String& message)
    {
        if (error.isEmpty())
            error = message;
    }

    // Takes the next argument whatever it looks like, so "--state --demo" reads a state file named
    // "--demo". When the list has run out, it records an error and returns an empty string.
    juce::String value (const juce::String& option)
    {
        if (next >= arguments.size())
        {
            fail (option + " needs a value");
            return {};
        }
        return arguments[next++];
    }

    // A value made only of spaces is rejected, but the text is returned untrimmed.
    juce::String nonEmptyValue (const juce::String& option)
    {
        const auto text = value (option);
        if (error.isEmpty() && text.trim().isEmpty())
            fail (option + " needs a value, not an empty one");
        return text;
    }

    // An empty path gives a default juce::File, which every RenderOptions field uses to mean
    // "none".
    juce::File file (const juce::String& path)
    {
        return path.isEmpty() ? juce::File() : workingDirectory.getChildFile (path);
    }

    // Both bounds are inclusive, so "--tail 3600" passes and "--tail 4000" fails. When an error is
    // set, the returned value is meaningless and is never used.
    double number (const juce::String& option, double lowest, double highest)
    {
        const auto text = value (option);
        double v = 0.0;
        if (error.isEmpty() && ! parseNumber (text, v))
            fail (option + " " + text + ": '" + text + "' is not a number");
        else if (error.isEmpty() && (v < lowest || v > highest))
            fail (option + " " + text + ": must lie in " + juce::String (lowest) + " .. " + juce::String (highest));
        return v;
    }

    // The range is checked on the double before the whole-number test, so "--block 2.5" passes the
    // range and then fails here. The cast only truncates values that are already whole.
    int wholeNumber (const juce::String& option, int lowest, int highest)
    {
        const double v = number (option, lowest, highest);
        if (error.isEmpty() && v != std::floor (v))
            fail (option + " needs a whole number");
        return (int) v;
    }

    // The 1..64 range first catches non-numbers and wild values with the general messages; only
    // then is the value narrowed to 24 or 32.
    int bitDepth (const juce::String& option)
    {
        const int bits = wholeNumber (option, 1, 64);
        if (error.isEmpty() && bits != 24 && bits != 32)
            fail (option + " must be 24 (integer) or 32 (float)");
        return bits;
    }

    // Splits at the first '=': "decay=2.5" gives ID "decay" and value "2.5", while " =3" fails
    // because the trimmed ID is empty. The value text is passed on untrimmed.
    void addSetting (const juce::String& text)
    {
        if (error.isNotEmpty())
            return;
        const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = text.fromFirstOccurrenceOf ("=", false, false);
        ParameterSetting setting { id, 0.0 };
        if (! text.containsChar ('=') || id.isEmpty())
            fail ("--set " + text + ": expected ID=VALUE, for example --set decay=2.5");
        else if (! parseNumber (valueText, setting.value))
            fail ("--set " + text + ": '" + valueText + "' is not a number");
        else
            o.room.settings.push_back (setting);
    }

    // Without --demo, two names are needed ("a.wav b.wav" gives input a, output b); with --demo,
    // one name, which becomes the output. --demo with no name fails even when a listing flag is
    // set. With no names at all, the run is accepted only if it lists something or writes a report
    // or a state file.
    void checkFiles (const juce::StringArray& positional)
    {
        const bool listing = o.help || o.version || o.listPresets || o.listParams;
        const int wanted = o.demo ? 1 : 2;
        if (positional.size() == wanted)
        {
            if (! o.demo)
                o.input = file (positional[0]);
            o.output = file (positional[wanted - 1]);
        }
        else if (! positional.isEmpty() || o.demo)
            fail (o.demo ? "--demo needs one OUTPUT.wav" : "expected INPUT and OUTPUT.wav");
        else if (! listing && o.report == juce::File() && o.reportAllDirectory == juce::File() && o.saveState == juce::File())
            fail ("nothing to do: give INPUT OUTPUT.wav, --demo OUTPUT.wav, --report, --report-all or --save-state");
    }

    const juce::StringArray& arguments;
    const juce::File workingDirectory;
    // Index of the next unread argument; value() moves it forward as well.
    int next = 0;
    // Collects the options as they are read; run() returns it by value.
    RenderOptions o;
    juce::String error;
};
} // namespace

ParsedOptions parseOptions (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    return Parser (arguments, workingDirectory).run();
}

// Files come in a fixed order: the audio output, the saved state, the single report, then one file
// per name in the report-all folder. Paths left as "none" are skipped.
std::vector<juce::File> RenderOptions::outputFiles() const
{
    std::vector<juce::File> files;
    for (const auto& file : { output, saveState, report })
        if (file != juce::File())
            files.push_back (file);
    if (reportAllDirectory != juce::File())
        for (const auto& name : reportAllFileNames())
            files.push_back (reportAllDirectory.getChildFile (name));
    return files;
}

// usageMistake stays true while outputs are compared with the inputs and with each other, so any
// early return there counts as a command-line mistake. It becomes false before the disk checks.
// Each pair of outputs is compared only once, because j runs below i.
juce::String checkPaths (const RenderOptions& options, bool& usageMistake)
{
    const auto outputs = options.outputFiles();
    usageMistake = true;
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        for (const auto& source : { options.input, options.room.stateFile })
            if (source != juce::File() && sameFile (source, outputs[i]))
                return "the output path " + outputs[i].getFullPathName() + " is the input path " + source.getFullPathName();
        for (size_t j = 0; j < i; ++j)
            if (sameFile (outputs[i], outputs[j]))
                return "the path " + outputs[i].getFullPathName() + " is given for two outputs";
    }

    usageMistake = false;
    const auto& folder = options.reportAllDirectory;
    // A report-all folder that does not exist yet passes this check; only an existing path that is
    // not a folder is refused.
    if (folder != juce::File() && folder.exists() && ! folder.isDirectory())
        return "cannot write the reports into " + folder.getFullPathName() + ": it is not a folder";
    // Returns the first target's error and checks none after it.
    for (const auto& target : outputs)
        if (auto error = PendingOutputs::checkTarget (target); error.isNotEmpty())
            return error;
    return {};
}

juce::String usageText()
{
    // The GNU layout ("Usage:" then "  or:" lines), which help2man turns into the manual's synopsis.
    return "Usage: auralith-render [options] INPUT OUTPUT.wav\n"
           // clang-format off
           "  or:  auralith-render [options] --demo OUTPUT.wav\n"
           "  or:  auralith-render [options] --report OUT.png\n"
           "  or:  auralith-render [options] --report-all DIR\n"
           "  or:  auralith-render --list-presets | --list-params\n"
           // clang-format on
           "Renders an audio file (WAV, AIFF or FLAC, mono or stereo) or the built-in demo signal through\n"
           "the plug-in, draws the room report of the chosen settings, or a report per preset and a\n"
           "summary table.\n"
           "\n"
           "room (applied in this order):\n"
           // clang-format off
           "  --state FILE          load a saved state block\n"
           "  --preset NAME|INDEX   load a room preset (name as listed, any case, or its index)\n"
           "  --set ID=VALUE        set a parameter in its own units (repeatable, applied in order);\n"
           "                        values outside the parameter's range are limited to it\n"
           "  --save-state FILE     write the resulting state block\n"
           "rendering:\n"
           "  --tail SECONDS        longest tail after the input ends (default 30); the tail stops\n"
           "                        earlier once the output stays below -90 dBFS\n"
           "  --bits 24|32          24-bit integer or 32-bit float WAV (default 24)\n"
           "  --block N             samples per block handed to the plug-in, 1..8192 (default 512)\n"
           "report:\n"
           "  --rate HZ             sample rate of the measured impulse response (default 48000)\n"
           // clang-format on
           "\n"
           "other:\n"
           // clang-format off
           "  -h, --help            show this text and exit\n"
           "  --version             show the version and exit\n"
           "  --                    end of the options: later arguments are file names even when they\n"
           "                        start with \"-\"\n"
           // clang-format on
           "\n"
           "--report and --save-state can be combined with a render. Output files appear only when the\n"
           "whole run succeeds.\n";
}
} // namespace auralith::render
