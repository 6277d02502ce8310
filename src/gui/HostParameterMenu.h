#pragma once

#include <JuceHeader.h>

/** Opens the host's context menu for a control's parameter (automation, MIDI learn and the like) when
    the control, or anything inside it, is right-clicked, in hosts that offer such a menu (VST3). Where
    the host offers none, a right-click on a control does nothing. */
class HostParameterMenu : private juce::MouseListener
{
public:
    explicit HostParameterMenu (juce::AudioProcessorEditor& editor);
    ~HostParameterMenu() override;

    /** Right-clicks on the component open the host's menu for the parameter. The component must
        outlive this object. */
    void add (juce::Component& control, const juce::AudioProcessorParameter& parameter);

private:
    void mouseDown (const juce::MouseEvent& event) override;

    juce::AudioProcessorEditor& editor;
    std::vector<std::pair<juce::Component*, const juce::AudioProcessorParameter*>> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParameterMenu)
};
