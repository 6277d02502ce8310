#pragma once

#include "ParameterTable.h"
#include "dsp/AirEQ.h"
#include "dsp/AnalogWarmth.h"
#include "dsp/AuralithDSP.h"
#include "dsp/BlockRamp.h"
#include "dsp/CutEQ.h"
#include "dsp/FocusDucker.h"
#include "dsp/RoomSettings.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <limits>

/** The plug-in's audio processor: buses, parameters, presets, saved state and the signal chain. */
class AuralithAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener,
                               private juce::Timer
{
public:
    AuralithAudioProcessor();
    ~AuralithAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Builds the 27 parameters in host order. */
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Loads room preset `index` into the parameters and cut filters and clears the reverb tails;
        an index outside the table only clears the tails. Callable from any thread: whatever the
        audio thread owns is handed over and applied at the start of the next block. */
    void loadPreset (int index);

    /** The XML of a saved-state block as setStateInformation restores it, or nullptr when the block
        is refused (not a complete saved state, or a document the XML reader cannot take safely).
        Damage that one parameter's value can absorb is repaired instead (a value that is not a finite
        number becomes the default, of several values for one parameter the last counts); `repairs`,
        when given, receives a line for each repair. */
    static std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes,
                                                              juce::StringArray* repairs = nullptr);

private:
    /** Reads the fourteen reverb parameters into the wrapper's settings record. */
    void readRoomSettings (RoomSettings& settings) const noexcept;
    /** Applies what other threads handed over since the last block (preset loads). */
    void applyPendingRequests() noexcept;
    /** The current value of a parameter in its own units. */
    float parameterValue (const char* id) const noexcept;
    /** Sets a parameter from a value in its own units, notifying the host. */
    void setParameterValue (const char* id, float value);

    /** The reverb settings of the previous block, to detect changes. */
    RoomSettings lastSettings;

public:
    /** The parameter-state object that owns every parameter and the saved-state tree. */
    juce::AudioProcessorValueTreeState valueTreeState;

private:
    /** The raw values of the parameters in table order, found by ID once at construction: a
        parameter's raw value lives as long as the parameter-state object, and a lookup by ID in
        every block costs a map search per parameter. */
    const std::array<std::atomic<float>*, auralith::params::count> rawValues;
    /** The current value of the parameter with this ID (a constant of ParamIDs), from its raw value. */
    template <const char* const& id>
    float blockValue() const noexcept
    {
        return rawValues[auralith::params::indexOf<id>()]->load (std::memory_order_relaxed);
    }

    FocusDucker focusDucker;
    AirEQ<float> airEQ;
    AnalogWarmth<float> warmth;
    AuralithDSP dsp;
    CutEQ<float, false> inHiCutFilter;
    CutEQ<float, true> inLoCutFilter;
    CutEQ<float, false> eqHiCutFilter;
    CutEQ<float, true> eqLoCutFilter;
    juce::AudioBuffer<float> wetInput;
    juce::AudioBuffer<float> wetOutput;
    /** The input gain, the wet share ("mix") and the output gain, each ramped across every block in
        which it changed. */
    BlockRamp inputGainRamp, wetShareRamp, outputGainRamp;
    /** A level parameter's linear gain, converted again only when its decibels change (a NaN never
        compares equal, so it is converted every time). */
    struct ConvertedGain
    {
        float dB = std::numeric_limits<float>::quiet_NaN();
        float gain = 0.0f;

        template <class Convert>
        float operator() (float newDb, Convert convert) noexcept
        {
            if (! (newDb == dB))
            {
                dB = newDb;
                gain = convert (newDb);
            }
            return gain;
        }
    };
    ConvertedGain inputGainOfDb, outputGainOfDb;

    /** What a preset load on another thread asks of the next block: clear the engines, re-apply settings. */
    enum PresetRequest : int
    {
        clearEngines = 1,
        reapplySettings = 2
    };
    /** Preset requests not yet taken up by the audio thread; both parts are taken at one block start. */
    std::atomic<int> pendingPresetRequests { 0 };
    /** Set when a room load through "verbAlgo" wrote parameter values the host must hear of; the
        message thread announces them (timerCallback). */
    std::atomic<bool> roomAnnouncePending { false };
    void timerCallback() override;

    /** Thread restoring a saved state, whose preset loads must not overwrite restored values. */
    std::atomic<juce::Thread::ThreadID> restoringThread { nullptr };

    friend struct ProcessorTestAccess;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuralithAudioProcessor)
};
