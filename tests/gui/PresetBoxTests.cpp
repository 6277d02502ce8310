#include "EditorTestSupport.h"

namespace
{
using guitest::EditorTest;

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
} // namespace
