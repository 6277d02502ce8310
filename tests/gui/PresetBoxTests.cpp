#include "EditorTestSupport.h"

namespace
{
using guitest::EditorTest;

// Contrast as the web accessibility guidelines define it: (lighter + 0.05) / (darker + 0.05) of the
// relative luminances; 4.5 is their minimum for normal text.
double relativeLuminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 value) {
        const auto v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };

    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

struct DrawnMenuItem
{
    juce::Colour background; // inside the item, away from its text
    double textContrast; // of the text pixel that stands out most from that background
};

/** Draws one entry of a menu the way the menu window does and measures its colours. */
DrawnMenuItem drawMenuItem (juce::LookAndFeel& lookAndFeel, bool highlighted)
{
    const juce::Rectangle<int> area { 0, 0, 260, 28 };
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());
        lookAndFeel.drawPopupMenuItem (g, area, false, true, highlighted, false, false, "Classic Room M", {},
                                       nullptr, nullptr);
    }

    DrawnMenuItem item { image.getPixelAt (area.getRight() - 4, area.getCentreY()), 1.0 };

    // The menu's own frame runs along the image's edges; only the entry's inside counts.
    const auto inside = area.reduced (3);

    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            item.textContrast = juce::jmax (item.textContrast, contrastRatio (image.getPixelAt (x, y), item.background));

    return item;
}

using PresetBox = EditorTest;

TEST_F (PresetBox, ListsTheTwentyOnePresetsAndFollowsVerbAlgoBothWays)
{
    auto& box = presetBox();
    const auto& choices = dynamic_cast<juce::AudioParameterChoice&> (parameter ("verbAlgo")).choices;

    ASSERT_EQ (box.getNumItems(), 21);
    ASSERT_EQ (choices.size(), 21);
    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), choices[i]);
    }
    EXPECT_EQ (box.getItemText (0), "Classic Room S");
    EXPECT_EQ (box.getItemText (20), "Vocal Room L");

    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (box.getText(), "Classic Room M");

    box.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (valueOf ("verbAlgo"), 4.0f);

    setFromHost ("verbAlgo", 20.0f);
    EXPECT_EQ (box.getSelectedId(), 21);
    EXPECT_EQ (box.getText(), "Vocal Room L");
}

TEST_F (PresetBox, BoxAndMenuTextUseTheEmbeddedTypeface)
{
    // Resolving the default font through the machine would leave the text blank where no system
    // fonts are installed.
    auto& lookAndFeel = presetBox().getLookAndFeel();
    EXPECT_EQ (lookAndFeel.getComboBoxFont (presetBox()).getTypefacePtr()->getName(), "Manrope");
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr()->getName(), "Manrope");
    EXPECT_EQ (presetBox().findColour (juce::ComboBox::backgroundColourId), juce::Colours::white);
    EXPECT_EQ (presetBox().findColour (juce::ComboBox::textColourId), juce::Colours::black);
}

TEST_F (PresetBox, MenuEntriesAreReadableHighlightedOrNot)
{
    auto& lookAndFeel = presetBox().getLookAndFeel();
    const auto plain = drawMenuItem (lookAndFeel, false);
    const auto highlighted = drawMenuItem (lookAndFeel, true);

    // White menu; the highlight stays a light grey (black at alpha 0x26 over white).
    EXPECT_EQ (plain.background, juce::Colours::white);
    const auto lightGrey = juce::Colours::white.overlaidWith (juce::Colour (0x26000000));
    EXPECT_NEAR (highlighted.background.getRed(), lightGrey.getRed(), 1);
    EXPECT_EQ (highlighted.background.getRed(), highlighted.background.getGreen());
    EXPECT_EQ (highlighted.background.getRed(), highlighted.background.getBlue());

    EXPECT_GE (plain.textContrast, 4.5);
    EXPECT_GE (highlighted.textContrast, 4.5);
}
} // namespace
