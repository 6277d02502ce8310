#include "PluginProcessor.h"
#include "ParameterTable.h"
#include "PluginEditor.h"
#include "RoomPresets.h"
#include "SavedStateText.h"
#include "simd/HotLoop.h"

#include <map>
#include <optional>
#include <vector>

namespace
{
namespace ID = auralith::ParamIDs;
namespace P = auralith::params;

constexpr int parameterVersionHint = 1;
// The name of the one program, which hosts list in their program menus (the room is a parameter).
const char* const programName = "Default";
// Magic number at the start of a saved-state block ("VC2!").
constexpr juce::uint32 stateMagic = 0x21324356;
// How often the message thread looks for room values to announce to the host.
constexpr int announceIntervalMs = 20;

// The settings version counts 1 .. lastSettingsVersion and then starts again at 1.
constexpr std::uint32_t settingsVersionLimit = 99999;
// Fixed trim of the reverb's output before the wet post-processing.
constexpr float wetTrimDb = -9.0f;
// Reverb core settings scale factors from the parameters' percent values.
constexpr float percent = 0.01f;
constexpr float diffusionScale = 0.0095f;
constexpr float modDepthScale = 0.008f;
constexpr float unitsPerFraction = 100.0f;

juce::ParameterID makeID (const char* id) { return { id, parameterVersionHint }; }

/** The host parameter of a table row: a choice parameter over its choices or a continuous one. */
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const P::Parameter& p)
{
    if (p.choices.count == 0)
        return std::make_unique<juce::AudioParameterFloat> (
            makeID (p.id), p.name, juce::NormalisableRange<float> ((float) p.minimum, (float) p.maximum, 0.0f, 1.0f),
            (float) p.defaultValue);

    juce::StringArray names;
    for (std::size_t i = 0; i < p.choices.count; ++i)
        names.add (juce::String (p.choices.names[i].data(), p.choices.names[i].size()));
    // A room choice writes the room's values into other parameters (see loadPreset).
    const bool writesOthers = std::string_view (p.id) == ID::verbAlgo;
    return std::make_unique<juce::AudioParameterChoice> (makeID (p.id), p.name, names, (int) p.defaultValue,
                                                         juce::AudioParameterChoiceAttributes().withMeta (writesOthers));
}

/** The raw values of every parameter of `state`, in table order. */
std::array<std::atomic<float>*, P::count> rawValuesOf (juce::AudioProcessorValueTreeState& state)
{
    std::array<std::atomic<float>*, P::count> raw {};
    for (std::size_t i = 0; i < P::count; ++i)
        raw[i] = state.getRawParameterValue (P::parameters[i].id);
    return raw;
}

/** Decibels to linear gain; -100 dB and below is silence. */
float dbToGain (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

/** The fixed wet trim as a linear gain. */
const float wetTrim = dbToGain (wetTrimDb);

/** `source` times `gain` through the low cut and then the high cut into `destination` (which may be
    `source`, whose channel count it has): both filters at once on a stereo block while neither glides,
    else a copy, applyGain (a gain other than 0 and 1 is the same multiplication either way) and
    each filter's own processBlock. `companion` (see auralith::filtering::NoCompanion) runs in the
    filters' loop, or alone after them. */
template <class Companion = auralith::filtering::NoCompanion>
void runCutPair (CutEQ<float, true>& lowCut, CutEQ<float, false>& highCut, const juce::AudioBuffer<float>& source,
                 juce::AudioBuffer<float>& destination, float gain, Companion&& companion = {}) noexcept
{
    const auto n = source.getNumSamples();
    if (source.getNumChannels() == 2 && ! source.hasBeenCleared()
        && CutEQ<float, true>::processSteadyPair (lowCut, highCut, source.getReadPointer (0), source.getReadPointer (1),
                                                  destination.getWritePointer (0), destination.getWritePointer (1), n, gain,
                                                  companion))
        return;

    if (&destination != &source)
        destination.makeCopyOf (source, true);
    destination.applyGain (gain);
    lowCut.processBlock (destination);
    highCut.processBlock (destination);
    auralith::filtering::runCompanion (companion, n, auralith::filtering::ChannelFilters<2>::cascadePiece);
}

/** dry × (1 − wet share) + wet × wet share, times the output gain, into `out` (which holds the dry
    signal); the shares and the gain are given per sample, so steady values and ramps share the
    arithmetic. */
template <class WetShareAt, class OutputGainAt>
SIMD_HOT_LOOP void mixWet (float* out, const float* wet, int n, WetShareAt wetShareAt, OutputGainAt outputGainAt) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float wetShare = wetShareAt (i);
        out[i] = (out[i] * (1.0f - wetShare) + wet[i] * wetShare) * outputGainAt (i);
    }
}

/** The late reverb's modulation frames of a block (see AuralithDSP::startBlock) as a companion of a
    filter cascade (see auralith::filtering::NoCompanion). */
struct LateModulation
{
    fv3::progenitor2_f::modulationFrames frames;

    struct Steps
    {
        fv3::progenitor2_f::modulationFrames frames;
        int start;

        template <int count>
        void run (int i) noexcept
        {
            for (int k = 0; k < count; ++k)
                frames (start + i + k);
        }
    };

    Steps piece (int start, int) noexcept { return { frames, start }; }
    void finishPiece (const Steps& steps) noexcept { frames = steps.frames; }
};

/** The 18 parameters a room sets, with the room's values, in the order they are written. */
std::array<std::pair<const char*, float>, 18> roomParameterValues (const auralith::RoomPreset& preset)
{
    return { { { ID::preDelay, preset.preDelay },
               { ID::decay, preset.decay },
               { ID::roomSize, unitsPerFraction * preset.roomSize },
               { ID::width, unitsPerFraction * preset.width },
               { ID::diffusion, unitsPerFraction * preset.diffusion },
               { ID::modRate, preset.modRate },
               { ID::modDepth, unitsPerFraction * preset.modDepth },
               { ID::dampingHiMult, preset.dampingHiMult },
               { ID::dampingLoMult, preset.dampingLoMult },
               { ID::dampingLoFreq, preset.dampingLoFreq },
               { ID::dampingHiFreq, preset.dampingHiFreq },
               { ID::earlySend, 1.0f },
               { ID::earlyLvl, 1.0f },
               { ID::lateLvl, 1.0f },
               { ID::inHiCut, preset.inHiCut },
               { ID::inLoCut, preset.inLoCut },
               { ID::eqHiCut, preset.eqHiCut },
               { ID::eqLoCut, preset.eqLoCut } } };
}

/** The settings version after `version`: 1 .. 99998, wrapping to 1. */
std::uint32_t nextSettingsVersion (std::uint32_t version) noexcept
{
    return version + 1 < settingsVersionLimit ? version + 1 : 1;
}
} // namespace

AuralithAudioProcessor::AuralithAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMS", createParameterLayout()),
      rawValues (rawValuesOf (valueTreeState))
{
    for (auto* id : { ID::verbAlgo, ID::pageNum, ID::inHiCut, ID::inLoCut, ID::eqHiCut, ID::eqLoCut })
        valueTreeState.addParameterListener (id, this);

    loadPreset ((int) parameterValue (ID::verbAlgo));
    startTimer (announceIntervalMs);
}

AuralithAudioProcessor::~AuralithAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout AuralithAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // A panel's group is added when its last parameter has been made, in the place of its parameters.
    std::unique_ptr<juce::AudioProcessorParameterGroup> group;
    for (const auto& p : P::parameters)
    {
        auto parameter = makeParameter (p);

        if (p.panel == nullptr)
        {
            layout.add (std::move (parameter));
            continue;
        }
        if (group == nullptr)
            group = std::make_unique<juce::AudioProcessorParameterGroup> (p.panel->id, p.panel->name, "|");
        group->addChild (std::move (parameter));

        const auto next = std::next (&p);
        if (next == std::end (P::parameters) || next->panel != p.panel)
            layout.add (std::move (group));
    }

    return layout;
}

const juce::String AuralithAudioProcessor::getName() const { return "Auralith Reverb"; }

float AuralithAudioProcessor::parameterValue (const char* id) const noexcept
{
    return valueTreeState.getRawParameterValue (id)->load (std::memory_order_relaxed);
}

void AuralithAudioProcessor::setParameterValue (const char* id, float value)
{
    if (auto* parameter = valueTreeState.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void AuralithAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int channels = juce::jmax (1, getTotalNumOutputChannels());
    const int maxBlock = juce::jmax (1, samplesPerBlock);

    focusDucker.prepare (sampleRate, channels);
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    airEQ.prepare (sampleRate, channels);
    warmth.prepare (sampleRate, channels, maxBlock);
    dsp.prepare (sampleRate);

    inHiCutFilter.prepare (sampleRate, channels, maxBlock);
    inLoCutFilter.prepare (sampleRate, channels, maxBlock);
    eqHiCutFilter.prepare (sampleRate, channels, maxBlock);
    eqLoCutFilter.prepare (sampleRate, channels, maxBlock);

    wetInput.setSize (channels, maxBlock);
    wetOutput.setSize (channels, maxBlock);

    // The first block after preparation starts at its own gains.
    for (auto* ramp : { &inputGainRamp, &wetShareRamp, &outputGainRamp })
        ramp->reset();

    inHiCutFilter.setCutoff (parameterValue (ID::inHiCut));
    inLoCutFilter.setCutoff (parameterValue (ID::inLoCut));
    eqHiCutFilter.setCutoff (parameterValue (ID::eqHiCut));
    eqLoCutFilter.setCutoff (parameterValue (ID::eqLoCut));
}

void AuralithAudioProcessor::releaseResources() {}

void AuralithAudioProcessor::readRoomSettings (RoomSettings& settings) const noexcept
{
    settings.preDelay = blockValue<ID::preDelay>();
    settings.decay = blockValue<ID::decay>();
    settings.roomSize = blockValue<ID::roomSize>() * percent;
    settings.width = blockValue<ID::width>() * percent;
    settings.diffusion = blockValue<ID::diffusion>() * diffusionScale;
    settings.modRate = blockValue<ID::modRate>();

    // The depth is bounded by (1 - diffusion) / rate.
    const auto depthLimit = (1.0f - settings.diffusion) / settings.modRate;
    settings.modDepth = juce::jmax (0.0f, juce::jmin (blockValue<ID::modDepth>() * modDepthScale, depthLimit));

    settings.dampingHiFreq = blockValue<ID::dampingHiFreq>();
    settings.dampingLoFreq = blockValue<ID::dampingLoFreq>();
    settings.dampingHiMult = blockValue<ID::dampingHiMult>();
    settings.dampingLoMult = blockValue<ID::dampingLoMult>();
    settings.earlySend = blockValue<ID::earlySend>();
    settings.earlyLvl = blockValue<ID::earlyLvl>();
    settings.lateLvl = blockValue<ID::lateLvl>();
}

void AuralithAudioProcessor::applyPendingRequests() noexcept
{
    const auto requests = pendingPresetRequests.exchange (0, std::memory_order_acq_rel);
    if ((requests & clearEngines) != 0)
        dsp.requestMute();
    // The cleared engines take the settings again even when no value changed.
    if ((requests & reapplySettings) != 0)
        dsp.requestReapply();
}

void AuralithAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Every stage runs with subnormal numbers flushed, whatever mode the host's audio thread is in
    // (preparation may have run on another thread); the thread's mode is restored on return.
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    applyPendingRequests();

    // A mono input reaches only channel 0; feed it to both sides so the dry signal and the
    // reverb stay centred.
    if (getTotalNumInputChannels() == 1 && numChannels > 1 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // A silent-flagged block stays untouched (applyGain leaves it so too).
    inputGainRamp.startBlock (inputGainOfDb (blockValue<ID::inputGain>(), dbToGain), numSamples);
    if (inputGainRamp.isSteady())
        buffer.applyGain (inputGainRamp.getTarget());
    else if (! buffer.hasBeenCleared())
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                samples[i] *= inputGainRamp.at (i);
        }

    wetOutput.setSize (numChannels, numSamples, false, false, true);
    wetInput.setSize (numChannels, numSamples, false, false, true);

    auto& settings = dsp.settings;
    readRoomSettings (settings);
    if (! settings.sameBytes (lastSettings))
    {
        settings.version = nextSettingsVersion (settings.version);
        lastSettings = settings;
    }

    // The input cuts filter the dry block into the wet input. The late reverb's modulation of the
    // block's first pass reads no audio: it forms in the cuts' loop, where its recursions overlap
    // the filters'.
    LateModulation modulation { dsp.startBlock (numSamples) };
    runCutPair (inLoCutFilter, inHiCutFilter, buffer, wetInput, 1.0f, modulation);

    dsp.process (wetInput, wetOutput, numSamples, modulation.frames);

    // The output cuts take the wet trim on the way in. The ducker's followers of the dry block run in
    // the cuts' loop, where their recursion overlaps the filters', and duck each piece the cuts wrote.
    const auto strength = blockValue<ID::focusStrength>(), recovery = blockValue<ID::focusRecovery>();
    if (auto ducking = focusDucker.stereoDucking (wetOutput, buffer, strength, recovery))
        runCutPair (eqLoCutFilter, eqHiCutFilter, wetOutput, wetOutput, wetTrim, *ducking);
    else
    {
        runCutPair (eqLoCutFilter, eqHiCutFilter, wetOutput, wetOutput, wetTrim);
        focusDucker.process (wetOutput, buffer, strength, recovery);
    }

    airEQ.setAmount (blockValue<ID::colorAir>());
    warmth.setAmount (blockValue<ID::colorWarmth>());
    airEQ.processBlock (wetOutput);
    if (warmth.isEnabled())
        warmth.processBlock (wetOutput);

    wetShareRamp.startBlock (blockValue<ID::mix>() * percent, numSamples);
    outputGainRamp.startBlock (outputGainOfDb (blockValue<ID::outputGain>(), dbToGain), numSamples);

    const auto steady = wetShareRamp.isSteady() && outputGainRamp.isSteady();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        const auto* wet = wetOutput.getReadPointer (ch);
        if (steady)
        {
            const float wetShare = wetShareRamp.getTarget(), outputGain = outputGainRamp.getTarget();
            mixWet (
                out, wet, numSamples, [wetShare] (int) { return wetShare; }, [outputGain] (int) { return outputGain; });
        }
        else
        {
            mixWet (
                out, wet, numSamples, [this] (int i) { return wetShareRamp.at (i); }, [this] (int i) { return outputGainRamp.at (i); });
        }
    }
    buffer.setNotClear();
}

double AuralithAudioProcessor::getTailLengthSeconds() const
{
    RoomSettings room;
    readRoomSettings (room);
    return AuralithDSP::tailSeconds (room);
}
bool AuralithAudioProcessor::acceptsMidi() const { return false; }
bool AuralithAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* AuralithAudioProcessor::createEditor()
{
    return new AuralithAudioProcessorEditor (*this, valueTreeState);
}

bool AuralithAudioProcessor::hasEditor() const { return true; }

int AuralithAudioProcessor::getNumPrograms() { return 1; }
int AuralithAudioProcessor::getCurrentProgram() { return 0; }
void AuralithAudioProcessor::setCurrentProgram (int) {}
const juce::String AuralithAudioProcessor::getProgramName (int index) { return index == 0 ? programName : ""; }
void AuralithAudioProcessor::changeProgramName (int, const juce::String&) {}

void AuralithAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

namespace
{
constexpr const char* stateIdAttribute = "id";
constexpr const char* stateValueAttribute = "value";

/** The default of parameter `id` in its own units, or nothing when no parameter has that ID. */
std::optional<float> defaultValueOf (const juce::String& id)
{
    if (const auto* p = P::find (id.toRawUTF8()))
        return (float) p->defaultValue;
    return std::nullopt;
}

/** `text` as a short quotation for a message. */
juce::String quoted (const juce::String& text)
{
    constexpr int longest = 32;
    return "\"" + (text.length() > longest ? text.substring (0, longest) + "..." : text) + "\"";
}

/** Removes all children of `element` but those `keep` accepts, in linear time: children are taken
    from the front of their list and put back at its front in reverse order, the two ends of the
    list the framework changes without walking it. */
template <typename Predicate>
void keepChildren (juce::XmlElement& element, Predicate keep)
{
    std::vector<std::unique_ptr<juce::XmlElement>> kept;
    while (auto* child = element.getFirstChildElement())
    {
        element.removeChildElement (child, false);
        if (keep (*child))
            kept.emplace_back (child);
        else
            delete child;
    }
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        element.prependChildElement (it->release());
}

/** Makes the parameter values of a parsed state safe to restore, describing each change in `repairs`:
    - of several children for one parameter the last one counts, as the framework reads them; the
      others go, so that the restored values and the next save agree;
    - a value that the framework reads as NaN or infinity becomes the parameter's default: one damaged
      value does not cost the user the others, and none reaches the audio. */
void repairParameterValues (juce::XmlElement& root, juce::StringArray& repairs)
{
    std::map<juce::String, juce::XmlElement*> lastChildFor;
    std::map<juce::String, int> count;
    bool duplicates = false;
    for (auto* child : root.getChildIterator())
    {
        const auto id = child->getStringAttribute (stateIdAttribute);
        if (! defaultValueOf (id).has_value())
            continue;
        lastChildFor[id] = child;
        duplicates = ++count[id] > 1 || duplicates;
    }

    if (duplicates)
    {
        keepChildren (root, [&] (const juce::XmlElement& child) {
            const auto last = lastChildFor.find (child.getStringAttribute (stateIdAttribute));
            return last == lastChildFor.end() || last->second == &child;
        });
        for (const auto& [id, n] : count)
            if (n > 1)
                repairs.add (quoted (id) + " is given " + juce::String (n) + " times; the last one is used");
    }

    for (const auto& [id, child] : lastChildFor)
    {
        if (! child->hasAttribute (stateValueAttribute))
            continue;
        // The parameter-state object reads the text as a double and keeps it as a float.
        const auto text = child->getStringAttribute (stateValueAttribute);
        if (std::isfinite ((float) text.getDoubleValue()))
            continue;
        const auto fallback = *defaultValueOf (id);
        child->setAttribute (stateValueAttribute, fallback);
        repairs.add (quoted (id) + " has the value " + quoted (text) + ", which is not a finite number; its default "
                     + juce::String (fallback) + " is used");
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> AuralithAudioProcessor::parseStateBlock (const void* data, int sizeInBytes,
                                                                           juce::StringArray* repairs)
{
    // Same layout as copyXmlToBinary writes: magic, length, UTF-8 XML text, zero byte.
    constexpr int headerSize = 8;
    if (data == nullptr || sizeInBytes <= headerSize || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const auto* bytes = static_cast<const char*> (data) + headerSize;
    const auto textLength = juce::jmin (sizeInBytes - headerSize, length);
    // Bytes that are not UTF-8 would make the XML reader run past the text, and bytes the framework's
    // strings would write back differently would make the next save unrestorable.
    if (! auralith::isWellFormedUtf8 (bytes, textLength))
        return {};

    // Unlike the framework's reader, a document that ends before its tags are closed (a truncated
    // block) is refused rather than restored half-way; so are documents the reader could not take
    // apart safely (deep nesting, processing instructions, entity definitions, malformed attributes).
    const auto text = juce::String::fromUTF8 (bytes, textLength);
    if (! auralith::isSafeStateDocument (text.getCharPointer()))
        return {};

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty())
        return {};

    juce::StringArray repairsMade;
    repairParameterValues (*xml, repairsMade);
    if (repairs != nullptr)
        repairs->addArray (repairsMade);
    return xml;
}

void AuralithAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::StringArray repairs;
    auto xml = parseStateBlock (data, sizeInBytes, &repairs);
    if (xml == nullptr)
        return;

    // The host's message thread restores, so the note of what was repaired can go to the log.
    if (! repairs.isEmpty())
        juce::Logger::writeToLog ("Auralith Reverb: the restored state was damaged: " + repairs.joinIntoString ("; "));

    // A restored "verbAlgo" still clears the reverb, but must not overwrite the restored values
    // of the other parameters with its preset's values: the project comes back as it was saved.
    restoringThread.store (juce::Thread::getCurrentThreadId());
    valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
    restoringThread.store (nullptr);
}

bool AuralithAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono());
}

void AuralithAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ID::verbAlgo)
    {
        if (restoringThread.load() == juce::Thread::getCurrentThreadId())
            pendingPresetRequests.fetch_or (clearEngines | reapplySettings, std::memory_order_acq_rel);
        else
        {
            loadPreset ((int) newValue);
            roomAnnouncePending.store (true, std::memory_order_release);
        }
    }
    else if (parameterID == ID::inHiCut)
        inHiCutFilter.setCutoff (newValue);
    else if (parameterID == ID::inLoCut)
        inLoCutFilter.setCutoff (newValue);
    else if (parameterID == ID::eqHiCut)
        eqHiCutFilter.setCutoff (newValue);
    else if (parameterID == ID::eqLoCut)
        eqLoCutFilter.setCutoff (newValue);
}

void AuralithAudioProcessor::loadPreset (int index)
{
    // The engines are cleared by the audio thread before the next block's audio.
    if ((unsigned int) index >= auralith::RoomPresets.size())
    {
        pendingPresetRequests.fetch_or (clearEngines, std::memory_order_acq_rel);
        return;
    }

    const auto& preset = auralith::RoomPresets[(size_t) index];
    for (const auto& [id, value] : roomParameterValues (preset))
        setParameterValue (id, value);

    // Raised only now that every value is written, so the block that clears the engines also applies
    // the new room.
    pendingPresetRequests.fetch_or (clearEngines | reapplySettings, std::memory_order_acq_rel);

    inHiCutFilter.setCutoff (preset.inHiCut);
    inLoCutFilter.setCutoff (preset.inLoCut);
    eqHiCutFilter.setCutoff (preset.eqHiCut);
    eqLoCutFilter.setCutoff (preset.eqLoCut);
}

void AuralithAudioProcessor::timerCallback()
{
    if (! roomAnnouncePending.exchange (false, std::memory_order_acq_rel))
        return;

    // The plug-in formats' wrappers drop the notifications made while they apply a change from the
    // host (JUCE 7's VST3 and LV2 wrappers both do), and a room chosen by the host writes its values
    // inside such a change: tell the host the values the parameters hold now, from here, outside it.
    // (Every room sets the same parameters; only their IDs are used here.)
    for (const auto& [id, value] : roomParameterValues (auralith::RoomPresets.front()))
        if (auto* parameter = valueTreeState.getParameter (id))
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AuralithAudioProcessor();
}
