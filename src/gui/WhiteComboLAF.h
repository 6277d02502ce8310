#pragma once

#include <JuceHeader.h>

/** Look of the preset box: a white box with black text and arrow, and a white pop-up menu whose
    highlighted entry is black text on light grey. */
class WhiteComboLAF : public juce::LookAndFeel_V4
{
public:
    WhiteComboLAF();
    ~WhiteComboLAF() override;

    /** The toolkit's box font, drawn in this look-and-feel's default sans-serif typeface. */
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    /** The toolkit's menu font, drawn in this look-and-feel's default sans-serif typeface. */
    juce::Font getPopupMenuFont() override;

private:
    // The toolkit resolves a default font through the global look-and-feel, which knows only the
    // machine's fonts; resolving it here lets an embedded typeface given to this object be used.
    juce::Font withOwnTypeface (const juce::Font& font);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WhiteComboLAF)
};
