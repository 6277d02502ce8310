/*
 * Checks, for each of the two pages, the bounds, text and visibility of every parameter's slider
 * and label against a fixed table, together with the preset box, the page switch, the count of
 * visible controls and which background is drawn. The parameterised test runs once per page and
 * switches pages through the pageNum parameter before any check. Each table entry belongs to
 * exactly one page, and only the current page's entries may be visible.
 */
#include "EditorTestSupport.h"

namespace
{
using guitest::EditorTest;

// These values are written to pageNum and also index pageNavBounds.
constexpr int front = 0, advanced = 1;

// Expected window rectangles for one parameter's slider and label, and the page they appear on.
struct Placement
{
    const char* parameterID;
    const char* labelText;
    juce::Rectangle<int> slider, label;
    int page;
};

// Window rectangles: the design layout halved, with ties rounded to even.
const Placement placements[] = {
    // clang-format off
    { "focusStrength", "Strength",    { 100, 147, 53, 53 },   { 77, 206, 100, 16 },  front },
    { "focusRecovery", "Recovery",    { 100, 241, 53, 53 },   { 77, 300, 100, 16 },  front },
    { "preDelay",      "PreDelay",    { 251, 241, 53, 53 },   { 228, 300, 100, 16 }, front },
    { "decay",         "Decay",       { 328, 149, 145, 145 }, { 350, 300, 100, 16 }, front },
    { "diffusion",     "Diffuse",     { 495, 241, 53, 53 },   { 472, 300, 100, 16 }, front },
    { "colorAir",      "Air",         { 646, 147, 53, 53 },   { 623, 206, 100, 16 }, front },
    { "colorWarmth",   "Warmth",      { 646, 241, 53, 53 },   { 623, 300, 100, 16 }, front },
    { "inputGain",     "IN",          { 95, 354, 145, 15 },   { 139, 373, 59, 16 },  front },
    { "mix",           "MIX",         { 326, 354, 145, 15 },  { 371, 373, 59, 16 },  front },
    { "outputGain",    "OUT",         { 558, 354, 145, 15 },  { 602, 373, 59, 16 },  front },
    { "roomSize",      "Space Size",  { 101, 134, 53, 53 },   { 78, 193, 100, 16 },  advanced },
    { "width",         "Space Width", { 101, 241, 53, 53 },   { 78, 300, 100, 16 },  advanced },
    { "dampingHiFreq", "Freq",        { 237, 134, 53, 53 },   { 214, 193, 100, 16 }, advanced },
    { "dampingHiMult", "Mult",        { 237, 241, 53, 53 },   { 214, 300, 100, 16 }, advanced },
    { "dampingLoFreq", "Freq",        { 373, 134, 53, 53 },   { 350, 193, 100, 16 }, advanced },
    { "dampingLoMult", "Mult",        { 373, 241, 53, 53 },   { 350, 300, 100, 16 }, advanced },
    { "modRate",       "Rate",        { 510, 134, 53, 53 },   { 486, 193, 100, 16 }, advanced },
    { "modDepth",      "Depth",       { 510, 241, 53, 53 },   { 486, 300, 100, 16 }, advanced },
    { "eqHiCut",       "HiCut",       { 646, 134, 53, 53 },   { 622, 193, 100, 16 }, advanced },
    { "eqLoCut",       "LoCut",       { 646, 241, 53, 53 },   { 622, 300, 100, 16 }, advanced },
    // clang-format on
};

// Expected on both pages, but visible only on the front page.
const juce::Rectangle<int> presetBoxBounds { 275, 94, 250, 40 };
// Indexed by page: on the front page the switch sits at the right, on the advanced page at the
// left.
const juce::Rectangle<int> pageNavBounds[] = { { 655, 13, 136, 29 }, { 10, 13, 144, 29 } };

// A point on the Advanced page's SPACE panel outline, where the Front artwork shows only the cave.
const juce::Point<int> advancedPanelEdge { 68, 80 };

class EditorLayout : public EditorTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (EditorLayout, PlacesEveryControlAndShowsOnlyThePagesOwn)
{
    const int page = GetParam();
    setFromHost ("pageNum", (float) page);

    // With no size remembered the window opens at the layout's own size.
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 800, 400));

    for (const auto& p : placements)
    {
        SCOPED_TRACE (p.parameterID);
        EXPECT_EQ (slider (p.parameterID).getBounds(), p.slider);
        EXPECT_EQ (labelOf (p.parameterID).getBounds(), p.label);
        EXPECT_EQ (labelOf (p.parameterID).getText(), p.labelText);
        // Comparing with a bool also requires every other page's controls to be hidden.
        EXPECT_EQ (slider (p.parameterID).isVisible(), p.page == page);
        EXPECT_EQ (labelOf (p.parameterID).isVisible(), p.page == page);
    }

    EXPECT_EQ (presetBox().getBounds(), presetBoxBounds);
    EXPECT_EQ (presetBox().isVisible(), page == front);
    EXPECT_EQ (visibleControls(), page == front ? 21 : 20);

    // The page switch is always there, above everything else in its area.
    editor->setVisible (true);
    EXPECT_TRUE (pageNav().isVisible());
    EXPECT_EQ (pageNav().getBounds(), pageNavBounds[page]);
    // The hit test at the switch's centre must return the switch itself, not an overlapping
    // control or label.
    EXPECT_EQ (editor->getComponentAt (pageNav().getBounds().getCentre()), &pageNav());

    // The page's own background is drawn.
    const auto brightness = snapshot().getPixelAt (advancedPanelEdge.x, advancedPanelEdge.y).getBrightness();
    if (page == advanced)
        EXPECT_GT (brightness, 0.8f);
    else
        EXPECT_LT (brightness, 0.5f);
}

// Naming the instances Front and Advanced makes a failure name its page.
INSTANTIATE_TEST_SUITE_P (BothPages, EditorLayout, ::testing::Values (front, advanced),
                          [] (const auto& testInfo) { return testInfo.param == front ? "Front" : "Advanced"; });
} // namespace
