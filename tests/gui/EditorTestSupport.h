#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "PluginEditor.h"
#include "PluginProcessor.h"

namespace guitest
{
/** Runs every message already waiting on the message queue (async calls, attachment updates). */
void runPendingMessages();

/** Runs messages until `done` holds or `timeoutMs` has passed; returns `done()`. */
bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs = 3000);

/** Host-side record of the parameter traffic: "begin id", "set id <value in own units>", "end id". */
class ParameterLog : private juce::AudioProcessorListener
{
public:
    explicit ParameterLog (juce::AudioProcessor& processor);
    ~ParameterLog() override;

    std::vector<std::string> events;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    juce::String idOf (int index) const;

    juce::AudioProcessor& processor;
};

/** A processor with its editor open (not on screen), and ways to reach the editor's controls the way
    a user or host would: by parameter, by position, by what is drawn. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Closes the editor and opens a new one on the same processor. */
    void reopenEditor();

    /** The slider bound to a parameter (the component named after the parameter ID). */
    juce::Slider& slider (const juce::String& parameterID) const;
    /** The label of that slider: the child added right after it. */
    juce::Label& labelOf (const juce::String& parameterID) const;
    juce::ComboBox& presetBox() const;
    juce::Button& pageNav() const;

    juce::RangedAudioParameter& parameter (const juce::String& parameterID) const;
    /** A parameter's value in its own units. */
    float valueOf (const juce::String& parameterID) const;
    /** Sets a parameter as a host would (automation), in its own units. */
    void setFromHost (const juce::String& parameterID, float value);

    /** The editor's controls other than the page switch that are visible (the resize corner is no
        control). */
    int visibleControls() const;

    /** The editor drawn into an 800 × 400 image. */
    juce::Image snapshot() const;

    AuralithAudioProcessor processor;
    std::unique_ptr<AuralithAudioProcessorEditor> editor;
};

/** The editor in a real window (skipped without an X display), driven by mouse and key events
    delivered through its window peer, as the windowing system would deliver them. */
class OnScreenEditorTest : public EditorTest
{
protected:
    void SetUp() override;

    /** Moves the mouse to a point of the editor with the left button held or not. */
    void mouse (juce::Point<float> position, bool buttonDown);
    /** Moves the mouse to a point of the editor with the given buttons held (none for a release). */
    void mouse (juce::Point<float> position, juce::ModifierKeys buttons);
    /** Presses and releases the left button at a point of the editor, then lets the window settle. */
    void click (juce::Point<float> position);
    /** The same with the right button. */
    void rightClick (juce::Point<float> position);
    /** Two left clicks at a point, close enough in time to make a double click. */
    void doubleClick (juce::Point<float> position);
    /** Turns the mouse wheel at a point by the given amount (one notch of a wheel on X11 is 50 / 256). */
    void wheel (juce::Point<float> position, float deltaY);
    /** Lets more time than a double click's pass before the next event, so that the next press starts
        a new click. */
    void pauseBetweenClicks();
    /** Types the characters, then presses the key (for example Return), to the focused component. */
    void type (const juce::String& text, const juce::KeyPress& finalKey);
    /** Handles the window system's events for a moment, until the window is quiet. */
    void settle();

private:
    juce::int64 eventTime = 0;
};
} // namespace guitest
