#pragma once

#include <JuceHeader.h>

/** A button that draws nothing: a clickable hot-spot over text that is part of the artwork. */
class TransparentButton : public juce::Button
{
public:
    explicit TransparentButton (const juce::String& name);
    ~TransparentButton() override;

    /** Draws nothing in any state. */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentButton)
};
