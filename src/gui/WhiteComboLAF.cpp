/*
 * The constructor sets the white-and-black colours of the combo box and its menu. Both font hooks
 * take the base class's font and swap in the typeface this look-and-feel resolves for it, keeping
 * the height.
 */
#include "gui/WhiteComboLAF.h"

WhiteComboLAF::WhiteComboLAF()
{
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
    setColour (juce::ComboBox::textColourId, juce::Colours::black);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::white);
    setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    // The highlight is a light grey over the white menu, so its text stays black to be readable.
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
    // An alpha of 0x26 is about 15% black over white.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x26));
}

WhiteComboLAF::~WhiteComboLAF() = default;

juce::Font WhiteComboLAF::getComboBoxFont (juce::ComboBox& box)
{
    return withOwnTypeface (juce::LookAndFeel_V4::getComboBoxFont (box));
}

juce::Font WhiteComboLAF::getPopupMenuFont()
{
    return withOwnTypeface (juce::LookAndFeel_V4::getPopupMenuFont());
}

juce::Font WhiteComboLAF::withOwnTypeface (const juce::Font& font)
{
    // When no typeface is found, the base font is returned unchanged, so text still draws in the
    // toolkit default.
    if (auto typeface = getTypefaceForFont (font))
        return juce::Font (typeface).withHeight (font.getHeight());

    return font;
}
