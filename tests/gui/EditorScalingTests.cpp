#include "EditorTestSupport.h"

#include "BinaryData.h"
#include "gui/EditorLayout.h"

namespace
{
using guitest::EditorTest;
using guitest::OnScreenEditorTest;
namespace L = auralith::gui::layout;

constexpr int front = 0, advanced = 1;

struct DesignPlacement
{
    const char* parameterID;
    L::DesignRect control, label;
    int page;
};

const DesignPlacement designPlacements[] = {
    { "focusStrength", L::focusStrengthKnob, L::focusStrengthLabel, front },
    { "focusRecovery", L::focusRecoveryKnob, L::focusRecoveryLabel, front },
    { "preDelay", L::preDelayKnob, L::preDelayLabel, front },
    { "decay", L::decayKnob, L::decayLabel, front },
    { "diffusion", L::diffusionKnob, L::diffusionLabel, front },
    { "colorAir", L::colorAirKnob, L::colorAirLabel, front },
    { "colorWarmth", L::colorWarmthKnob, L::colorWarmthLabel, front },
    { "inputGain", L::inputGainSlider, L::inputGainLabel, front },
    { "mix", L::mixSlider, L::mixLabel, front },
    { "outputGain", L::outputGainSlider, L::outputGainLabel, front },
    { "roomSize", L::roomSizeKnob, L::roomSizeLabel, advanced },
    { "width", L::widthKnob, L::widthLabel, advanced },
    { "dampingHiFreq", L::dampingHiFreqKnob, L::dampingHiFreqLabel, advanced },
    { "dampingHiMult", L::dampingHiMultKnob, L::dampingHiMultLabel, advanced },
    { "dampingLoFreq", L::dampingLoFreqKnob, L::dampingLoFreqLabel, advanced },
    { "dampingLoMult", L::dampingLoMultKnob, L::dampingLoMultLabel, advanced },
    { "modRate", L::modRateKnob, L::modRateLabel, advanced },
    { "modDepth", L::modDepthKnob, L::modDepthLabel, advanced },
    { "eqHiCut", L::eqHiCutKnob, L::eqHiCutLabel, advanced },
    { "eqLoCut", L::eqLoCutKnob, L::eqLoCutLabel, advanced },
};

const juce::Colour knobBlue { 0xff004aad };

bool isWhite (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; }

/** Where a component shows in the editor, its scaling included. */
juce::Rectangle<float> areaInEditor (const juce::Component& editor, const juce::Component& component)
{
    return editor.getLocalArea (&component, component.getLocalBounds().toFloat());
}

/** Expects an area to be the design rectangle at the window's scale, to within a pixel. The design
    coordinates are the artwork's pixels, at twice the size of the 800 × 400 window. */
void expectDesignArea (juce::Rectangle<float> area, L::DesignRect design, float percent)
{
    // Position and size are each rounded to whole pixels, so the far edges may be off by up to half a
    // pixel twice; the margin only absorbs float noise on top.
    constexpr float tolerance = 1.0f + 1.0e-3f;
    const auto toWindow = percent / 200.0f;
    EXPECT_NEAR (area.getX(), design.x * toWindow, tolerance);
    EXPECT_NEAR (area.getY(), design.y * toWindow, tolerance);
    EXPECT_NEAR (area.getRight(), design.right() * toWindow, tolerance);
    EXPECT_NEAR (area.getBottom(), design.bottom() * toWindow, tolerance);
}

/** Editor size in percent, page. */
class ScaledLayout : public EditorTest, public ::testing::WithParamInterface<std::tuple<int, int>>
{
};

TEST_P (ScaledLayout, EveryControlCoversItsDesignRectangleTimesTheScale)
{
    const auto [percent, page] = GetParam();
    setFromHost ("pageNum", (float) page);
    editor->setSize (8 * percent, 4 * percent);

    for (const auto& p : designPlacements)
    {
        if (p.page != page)
            continue;

        SCOPED_TRACE (p.parameterID);
        expectDesignArea (areaInEditor (*editor, slider (p.parameterID)), p.control, (float) percent);
        expectDesignArea (areaInEditor (*editor, labelOf (p.parameterID)), p.label, (float) percent);
    }

    if (page == front)
        expectDesignArea (areaInEditor (*editor, presetBox()), L::presetBox, (float) percent);

    // The page switch still covers its text in the artwork, and is what a click there reaches.
    expectDesignArea (areaInEditor (*editor, pageNav()), page == front ? L::frontPageNav : L::advancedPageNav,
                      (float) percent);
    editor->setVisible (true);
    const auto navCentre = areaInEditor (*editor, pageNav()).getCentre().toInt();
    EXPECT_EQ (editor->getComponentAt (navCentre), &pageNav());
}

INSTANTIATE_TEST_SUITE_P (LargerSizes, ScaledLayout,
                          ::testing::Combine (::testing::Values (150, 200), ::testing::Values (front, advanced)),
                          [] (const auto& testInfo) {
                              return std::to_string (std::get<0> (testInfo.param))
                                     + (std::get<1> (testInfo.param) == front ? "PercentFront" : "PercentAdvanced");
                          });

using EditorScaling = EditorTest;

TEST_F (EditorScaling, AtTwiceTheSizeTheArtworkShowsPixelForPixelAndTheDecayDiscSitsOnIt)
{
    editor->setSize (1600, 800);
    setFromHost ("decay", 0.1f); // the thumb at the lower left, away from the points below
    const auto shot = snapshot();
    ASSERT_EQ (shot.getWidth(), 1600);
    ASSERT_EQ (shot.getHeight(), 800);

    const auto art = juce::ImageCache::getFromMemory (BinaryData::FrontBackground_png,
                                                      BinaryData::FrontBackground_pngSize);
    for (const auto point : { juce::Point<int> (40, 200), juce::Point<int> (1200, 160), juce::Point<int> (1560, 780),
                              juce::Point<int> (137, 400) })
    {
        SCOPED_TRACE (point.toString());
        const auto shown = shot.getPixelAt (point.x, point.y), drawn = art.getPixelAt (point.x, point.y);
        EXPECT_NEAR (shown.getRed(), drawn.getRed(), 6);
        EXPECT_NEAR (shown.getGreen(), drawn.getGreen(), 6);
        EXPECT_NEAR (shown.getBlue(), drawn.getBlue(), 6);
    }

    // The large knob's disc fills its design rectangle, which is now in window pixels: blue well
    // inside, the white rim at its edge, the artwork just outside.
    const juce::Point<float> centre { L::decayKnob.centreX(), L::decayKnob.centreY() };
    const auto radius = L::decayKnob.w * 0.5f;

    for (const auto angle : { 0.0f, 0.5f, 1.0f, 1.5f })
    {
        const auto direction = angle * juce::MathConstants<float>::pi;
        SCOPED_TRACE (angle);
        const auto at = [&] (float distance) {
            const auto p = centre.getPointOnCircumference (distance, direction).toInt();
            return shot.getPixelAt (p.x, p.y);
        };

        EXPECT_EQ (at (0.0f), knobBlue);
        EXPECT_EQ (at (radius - 20.0f), knobBlue);

        bool rimFound = false;
        for (float d = radius - 6.0f; d <= radius + 1.0f; d += 0.5f)
            rimFound = rimFound || isWhite (at (d));
        EXPECT_TRUE (rimFound);

        EXPECT_NE (at (radius + 8.0f), knobBlue);
    }
}

TEST_F (EditorScaling, SnapshotAtTwiceTheSizeIsWrittenForReview)
{
    editor->setSize (1600, 800);
    const auto folder = juce::File (AURALITH_GUI_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile ("editor-front-200.png");
    file.deleteFile();

    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot(), out));
    }

    EXPECT_EQ (juce::ImageFileFormat::loadFrom (file).getWidth(), 1600);
}

struct SizeRequest
{
    int width, height;
};

void PrintTo (const SizeRequest& request, std::ostream* out)
{
    *out << request.width << " x " << request.height;
}

class SizeRequests : public EditorTest, public ::testing::WithParamInterface<SizeRequest>
{
};

TEST_P (SizeRequests, GiveAWindowOfTwoToOneBetween75And200Percent)
{
    // What a host's resize request (LV2 resize, a dragged host frame) and the corner go through.
    ASSERT_TRUE (editor->isResizable());
    const auto request = GetParam();
    editor->setBoundsConstrained ({ request.width, request.height });

    const auto width = editor->getWidth(), height = editor->getHeight();
    EXPECT_NEAR (width, 2 * height, 1); // an odd width has no whole-pixel height of exactly half
    EXPECT_GE (width, 600);
    EXPECT_LE (width, 1600);

    // A request that already fits is granted as it is.
    if (request.width == 2 * request.height && request.width >= 600 && request.width <= 1600)
    {
        EXPECT_EQ (width, request.width);
    }
}

INSTANTIATE_TEST_SUITE_P (Requests, SizeRequests,
                          ::testing::Values (SizeRequest { 1000, 500 }, SizeRequest { 600, 300 },
                                             SizeRequest { 1600, 800 }, SizeRequest { 3000, 1500 },
                                             SizeRequest { 100, 50 }, SizeRequest { 1200, 900 },
                                             SizeRequest { 2000, 300 }, SizeRequest { 0, 0 },
                                             SizeRequest { 801, 400 }));

TEST_F (EditorScaling, ConstraintsAreThereForHostsToRead)
{
    // The VST3 wrapper and the Standalone window ask the constrainer directly.
    const auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 600);
    EXPECT_EQ (constrainer->getMinimumHeight(), 300);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 800);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 2.0);
}

/** The entries of a menu: text, ticked, action. */
std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());

    return items;
}

TEST_F (EditorScaling, SizeMenuOffersTheCommonSizesAndTicksTheCurrentOne)
{
    const std::pair<const char*, int> expected[] = { { "75 %", 600 }, { "100 %", 800 }, { "125 %", 1000 }, { "150 %", 1200 }, { "200 %", 1600 } };

    for (const auto& [text, width] : expected)
    {
        SCOPED_TRACE (text);
        const auto items = itemsOf (editor->createSizeMenu());
        ASSERT_EQ (items.size(), std::size (expected));

        const auto chosen = std::find_if (items.begin(), items.end(), [&] (const auto& item) { return item.text == text; });
        ASSERT_NE (chosen, items.end());
        ASSERT_NE (chosen->action, nullptr);
        chosen->action();

        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (width, width / 2));
        expectDesignArea (areaInEditor (*editor, slider ("decay")), L::decayKnob, width / 8.0f);

        for (const auto& item : itemsOf (editor->createSizeMenu()))
            EXPECT_EQ (item.isTicked, item.text == text) << item.text;
    }
}

TEST_F (OnScreenEditorTest, AtTwiceTheSizeClicksReachTheControlsWhereTheyAreShown)
{
    editor->setSize (1600, 800);
    settle();

    // A label opens its text field and takes a typed value.
    click (areaInEditor (*editor, labelOf ("decay")).getCentre());
    ASSERT_NE (labelOf ("decay").getCurrentTextEditor(), nullptr);
    type ("2.5", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_NEAR (valueOf ("decay"), 2.5f, 1e-4f);

    // The page switch over "Advanced ▸" in the artwork's own pixels.
    click ({ 1440.0f, 54.0f });
    EXPECT_EQ (valueOf ("pageNum"), 1.0f);
    EXPECT_TRUE (slider ("roomSize").isShowing());
}

TEST_F (OnScreenEditorTest, RightClickOnTheBackgroundOpensTheSizeMenu)
{
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    rightClick ({ 20.0f, 200.0f });
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    guitest::runPendingMessages();

    // A left click on the background opens nothing.
    click ({ 20.0f, 200.0f });
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (800, 400));
}
} // namespace
