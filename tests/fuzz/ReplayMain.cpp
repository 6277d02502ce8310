// Runs a fuzz target without libFuzzer (builds with other compilers than clang): every seed file
// given, or every file in a given folder, goes to the target once; then `--mutations N` inputs made
// from the seeds by a few random edits each (fixed random seed, so every run is the same). An input
// that runs longer than `--timeout S` seconds (default 60) counts as a hang and aborts the run.
//
//     fuzz_state tests/fuzz/corpus/state --mutations 500
#include <JuceHeader.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
using Bytes = std::vector<std::uint8_t>;

/** What runs now, for the hang report (written before each input, read by the signal handler). */
char current[256] = "";

extern "C" void reportHang (int)
{
    const char prefix[] = "\nFUZZ CHECK FAILED: hang in ";
    (void) ! write (STDERR_FILENO, prefix, sizeof (prefix) - 1);
    (void) ! write (STDERR_FILENO, current, std::strlen (current));
    (void) ! write (STDERR_FILENO, "\n", 1);
    std::abort();
}

void run (const Bytes& input, const juce::String& what, unsigned int timeoutSeconds)
{
    std::snprintf (current, sizeof (current), "%s", what.toRawUTF8());
    alarm (timeoutSeconds);
    LLVMFuzzerTestOneInput (input.data(), input.size());
    alarm (0);
}

void addSeeds (const juce::File& path, std::vector<Bytes>& seeds, juce::StringArray& names)
{
    juce::Array<juce::File> files;
    if (path.isDirectory())
        files = path.findChildFiles (juce::File::findFiles, false);
    else
        files.add (path);
    files.sort();

    for (const auto& file : files)
    {
        juce::MemoryBlock block;
        if (! file.loadFileAsData (block))
        {
            std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
            std::exit (2);
        }
        const auto* begin = static_cast<const std::uint8_t*> (block.getData());
        seeds.emplace_back (begin, begin + block.getSize());
        names.add (file.getFileName());
    }
}

/** A seed with one to four random edits: bytes overwritten, a cut, a slice repeated or random bytes inserted. */
Bytes mutate (const Bytes& seed, juce::Random& random)
{
    Bytes bytes = seed;
    const int edits = 1 + random.nextInt (4);
    for (int e = 0; e < edits; ++e)
    {
        const auto size = (int) bytes.size();
        const auto at = size > 0 ? random.nextInt (size) : 0;
        switch (random.nextInt (4))
        {
            case 0:
                if (size > 0)
                    bytes[(size_t) at] = (std::uint8_t) random.nextInt (256);
                break;
            case 1:
                bytes.resize ((size_t) at);
                break;
            case 2:
            {
                const auto length = juce::jmin (size - at, 1 + random.nextInt (64));
                Bytes slice (bytes.begin() + at, bytes.begin() + at + length);
                bytes.insert (bytes.begin() + at, slice.begin(), slice.end());
                break;
            }
            default:
            {
                Bytes noise ((size_t) (1 + random.nextInt (16)));
                for (auto& b : noise)
                    b = (std::uint8_t) random.nextInt (256);
                bytes.insert (bytes.begin() + at, noise.begin(), noise.end());
                break;
            }
        }
    }
    return bytes;
}
} // namespace

int main (int argc, char** argv)
{
    LLVMFuzzerInitialize (&argc, &argv);

    std::signal (SIGALRM, reportHang);

    std::vector<Bytes> seeds;
    juce::StringArray names;
    int mutations = 0;
    unsigned int timeoutSeconds = 60;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--mutations" && i + 1 < argc)
            mutations = juce::String (argv[++i]).getIntValue();
        else if (arg == "--timeout" && i + 1 < argc)
            timeoutSeconds = (unsigned int) juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else
            addSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (arg), seeds, names);
    }

    for (size_t k = 0; k < seeds.size(); ++k)
        run (seeds[k], "seed " + names[(int) k], timeoutSeconds);

    juce::Random random (1);
    for (int m = 0; m < mutations && ! seeds.empty(); ++m)
    {
        const auto k = random.nextInt ((int) seeds.size());
        run (mutate (seeds[(size_t) k], random), "mutation " + juce::String (m) + " of seed " + names[k], timeoutSeconds);
    }

    std::printf ("%d seeds and %d mutations ran without a finding\n", (int) seeds.size(), mutations);
    return 0;
}
