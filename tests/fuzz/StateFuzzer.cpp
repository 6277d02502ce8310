// Saved-state fuzzer. The input bytes go to setStateInformation of a prepared processor, which then
// processes a block of noise and saves its state again. Checked besides memory safety: a document
// the restore accepts has no more levels than its limit (the check before the XML reader counts
// them as the reader does), the output is finite and bounded, the saved block has the documented
// layout, and a second processor that restores the saved block comes back with the same parameter
// values (a project reloads as saved).
//
// Building a processor costs more than everything else here, so both live for the whole run; before
// each input they go back to a fresh instance's saved state and the first is prepared again, which
// clears its audio state.
#include "FuzzSupport.h"
#include "SavedStateText.h"

#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr std::uint32_t stateMagic = 0x21324356; // "VC2!"
constexpr int headerSize = 8;

std::uint32_t readLittleEndian32 (const juce::MemoryBlock& block, size_t offset)
{
    const auto* b = static_cast<const std::uint8_t*> (block.getData()) + offset;
    return (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24);
}

void checkLayout (const juce::MemoryBlock& saved)
{
    if (saved.getSize() <= (size_t) headerSize + 1)
        fuzzing::fail ("saved state of " + juce::String ((int) saved.getSize()) + " bytes");
    if (readLittleEndian32 (saved, 0) != stateMagic)
        fuzzing::fail ("saved state without the magic number");
    if (readLittleEndian32 (saved, 4) != saved.getSize() - headerSize - 1)
        fuzzing::fail ("saved state whose length field is not its size minus 9");
    if (static_cast<const char*> (saved.getData())[saved.getSize() - 1] != 0)
        fuzzing::fail ("saved state without its closing zero byte");
}

/** The number of levels of elements under and including `root`, counted without recursion. */
int levelsOf (const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
    while (! pending.empty())
    {
        const auto [element, level] = pending.back();
        pending.pop_back();
        deepest = juce::jmax (deepest, level);
        for (auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.emplace_back (child, level + 1);
    }
    return deepest;
}

// Values are saved as decimal text and come back through the parameters' normalised ranges, so a
// round trip may move a value by a rounding step, never more.
bool sameValue (float a, float b)
{
    return std::abs (a - b) <= 1.0e-5f * juce::jmax (1.0f, std::abs (a));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    struct Rig
    {
        Rig() { processor.getStateInformation (freshState); }

        void startFresh (AuralithAudioProcessor& p) const
        {
            p.setStateInformation (freshState.getData(), (int) freshState.getSize());
        }

        AuralithAudioProcessor processor, reloaded;
        juce::MemoryBlock freshState;
    };
    static Rig rig;
    auto& processor = rig.processor;

    rig.startFresh (processor);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    if (const auto xml = AuralithAudioProcessor::parseStateBlock (data, (int) size))
        if (const auto levels = levelsOf (*xml); levels > auralith::maxStateDocumentDepth)
            fuzzing::fail ("a state with " + juce::String (levels) + " levels of elements was accepted");

    processor.setStateInformation (data, (int) size);
    const auto restored = fuzzing::parameterValues (processor);

    juce::AudioBuffer<float> block (2, blockSize);
    fuzzing::fillNoise (block, 0.5f, (int) size);
    fuzzing::processAndCheck (processor, block, true, [] { return juce::String ("block after restoring"); });

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    checkLayout (saved);

    rig.startFresh (rig.reloaded);
    rig.reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto values = fuzzing::parameterValues (rig.reloaded);
    for (const auto& [id, value] : restored)
        if (! sameValue (values.at (id), value))
            fuzzing::fail ("\"" + id + "\" is " + juce::String (values.at (id), 9) + " after a reload, "
                           + juce::String (value, 9) + " when saved in\n"
                           + juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + headerSize,
                                                     (int) saved.getSize() - headerSize - 1));
    return 0;
}
