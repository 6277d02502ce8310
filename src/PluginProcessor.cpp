#include "PluginProcessor.h"
#include "ParameterIDs.h"

namespace
{
namespace ID = auralith::ParamIDs;

/** One continuous parameter of the layout, in host order. */
struct FloatParameterSpec
{
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
};

// Host order from index 1 ("focusStrength") to 25 ("outputGain"); "verbAlgo" comes before them and
// "pageNum" after.
constexpr FloatParameterSpec floatParameters[] = {
    { ID::focusStrength, "Strength",    0.0f,    100.0f,   0.0f },
    { ID::focusRecovery, "Recovery",    10.0f,   1200.0f,  150.0f },
    { ID::preDelay,      "PreDelay",    0.0f,    250.0f,   0.0f },
    { ID::decay,         "Decay",       0.1f,    6.0f,     1.5f },
    { ID::diffusion,     "Diffuse",     0.0f,    100.0f,   60.0f },
    { ID::colorAir,      "Air",         0.0f,    100.0f,   0.0f },
    { ID::colorWarmth,   "Warmth",      0.0f,    100.0f,   0.0f },
    { ID::roomSize,      "Space Size",  0.0f,    100.0f,   50.0f },
    { ID::width,         "Space Width", 0.0f,    100.0f,   100.0f },
    { ID::dampingHiFreq, "Freq",        1000.0f, 20000.0f, 6000.0f },
    { ID::dampingHiMult, "Mult",        0.0f,    1.0f,     0.5f },
    { ID::dampingLoFreq, "Freq",        20.0f,   1000.0f,  200.0f },
    { ID::dampingLoMult, "Mult",        0.0f,    1.0f,     0.3f },
    { ID::modRate,       "Rate",        0.02f,   5.0f,     0.2f },
    { ID::modDepth,      "Depth",       0.0f,    100.0f,   40.0f },
    { ID::eqHiCut,       "HiCut",       1000.0f, 20000.0f, 12000.0f },
    { ID::eqLoCut,       "LoCut",       20.0f,   1000.0f,  100.0f },
    { ID::earlySend,     "ER Send",     0.0f,    1.0f,     0.7f },
    { ID::earlyLvl,      "ER Lvl",      0.0f,    1.0f,     0.7f },
    { ID::lateLvl,       "Late Lvl",    0.0f,    1.0f,     0.9f },
    { ID::inHiCut,       "In Hi-Cut",   1000.0f, 20000.0f, 20000.0f },
    { ID::inLoCut,       "In Lo-Cut",   20.0f,   1000.0f,  20.0f },
    { ID::inputGain,     "IN",          -24.0f,  24.0f,    0.0f },
    { ID::mix,           "MIX",         0.0f,    100.0f,   100.0f },
    { ID::outputGain,    "OUT",         -24.0f,  24.0f,    0.0f },
};

constexpr int parameterVersionHint = 1;
constexpr int defaultPresetIndex = 1;

juce::ParameterID makeID (const char* id) { return { id, parameterVersionHint }; }
} // namespace

AuralithAudioProcessor::AuralithAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMS", createParameterLayout())
{
    for (auto* id : { ID::verbAlgo, ID::pageNum, ID::inHiCut, ID::inLoCut, ID::eqHiCut, ID::eqLoCut })
        valueTreeState.addParameterListener (id, this);
}

AuralithAudioProcessor::~AuralithAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout AuralithAudioProcessor::createParameterLayout()
{
    // Shared by every instance for the life of the loaded plug-in.
    static const juce::StringArray roomPresetNames {
        "Classic Room S", "Classic Room M", "Classic Room L",
        "Bright Room S",  "Bright Room M",  "Bright Room L",
        "Dark Room S",    "Dark Room M",    "Dark Room L",
        "Clear Chamber S", "Clear Chamber M", "Clear Chamber L",
        "Dark Chamber S", "Dark Chamber M", "Dark Chamber L",
        "Dense Room S",   "Dense Room M",   "Dense Room L",
        "Vocal Room S",   "Vocal Room M",   "Vocal Room L"
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        makeID (ID::verbAlgo), "Algorithm", roomPresetNames, defaultPresetIndex,
        juce::AudioParameterChoiceAttributes().withMeta (true)));

    for (const auto& p : floatParameters)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            makeID (p.id), p.name, juce::NormalisableRange<float> (p.minimum, p.maximum, 0.0f, 1.0f),
            p.defaultValue));

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        makeID (ID::pageNum), "Page", juce::StringArray { "Front", "Advanced" }, 0));

    return layout;
}

const juce::String AuralithAudioProcessor::getName() const { return "Auralith Reverb"; }

void AuralithAudioProcessor::prepareToPlay (double, int) {}

void AuralithAudioProcessor::releaseResources() {}

void AuralithAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

double AuralithAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool AuralithAudioProcessor::acceptsMidi() const { return false; }
bool AuralithAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* AuralithAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool AuralithAudioProcessor::hasEditor() const { return true; }

int AuralithAudioProcessor::getNumPrograms() { return 1; }
int AuralithAudioProcessor::getCurrentProgram() { return 0; }
void AuralithAudioProcessor::setCurrentProgram (int) {}
const juce::String AuralithAudioProcessor::getProgramName (int) { return {}; }
void AuralithAudioProcessor::changeProgramName (int, const juce::String&) {}

void AuralithAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void AuralithAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
}

bool AuralithAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono());
}

void AuralithAudioProcessor::parameterChanged (const juce::String&, float) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AuralithAudioProcessor();
}
