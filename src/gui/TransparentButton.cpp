/*
 * A toolkit button whose paint draws nothing, so only what lies beneath shows.
 */
#include "gui/TransparentButton.h"

TransparentButton::TransparentButton (const juce::String& name)
    : juce::Button (name)
{
}

TransparentButton::~TransparentButton() = default;

void TransparentButton::paintButton (juce::Graphics&, bool, bool)
{
}
