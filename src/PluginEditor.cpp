#include "PluginEditor.h"

#include "BinaryData.h"
#include "ParameterIDs.h"
#include "gui/EditorLayout.h"
#include "gui/EditorSize.h"
#include "gui/EditorSizePreference.h"
#include "gui/LabelFont.h"

namespace
{
namespace ID = auralith::ParamIDs;

namespace Size = auralith::gui::editorsize;

// The artwork is drawn at twice the size of the 800 × 400 layout; the layout is given in its pixels.
constexpr float designToWindow = 0.5f;


constexpr int valueDecimals = 2;

// The choices of "verbAlgo", in order; item ID = choice index + 1.
const char* const roomPresetNames[] = {
    // clang-format off
    "Classic Room S",  "Classic Room M",  "Classic Room L",
    "Bright Room S",   "Bright Room M",   "Bright Room L",
    "Dark Room S",     "Dark Room M",     "Dark Room L",
    "Clear Chamber S", "Clear Chamber M", "Clear Chamber L",
    "Dark Chamber S",  "Dark Chamber M",  "Dark Chamber L",
    "Dense Room S",    "Dense Room M",    "Dense Room L",
    "Vocal Room S",    "Vocal Room M",    "Vocal Room L"
    // clang-format on
};

/** A design rectangle in window pixels: each of x, y, w and h scaled and rounded to the nearest pixel. */
juce::Rectangle<int> toWindow (auralith::gui::layout::DesignRect design, float designToPixels)
{
    // A window far below the smallest size still leaves every control a pixel, so that its transform
    // below stays invertible.
    return { juce::roundToInt (design.x * designToPixels), juce::roundToInt (design.y * designToPixels),
             juce::jmax (1, juce::roundToInt (design.w * designToPixels)),
             juce::jmax (1, juce::roundToInt (design.h * designToPixels)) };
}

/** Puts a component at its design rectangle for a window at the given scale of the 800 × 400 layout.
    The component keeps its bounds of that layout, so that it draws in the same pixels at any size; its
    transform stretches them onto the rectangle where the same rounding puts it at this scale. At 100 %
    the transform is the identity. */
void place (juce::Component& component, auralith::gui::layout::DesignRect design, float layoutScale)
{
    const auto base = toWindow (design, designToWindow);
    const auto shown = toWindow (design, designToWindow * layoutScale);
    component.setBounds (base);
    component.setTransform (juce::AffineTransform::translation ((float) -base.getX(), (float) -base.getY())
                                .scaled ((float) shown.getWidth() / (float) base.getWidth(),
                                         (float) shown.getHeight() / (float) base.getHeight())
                                .translated ((float) shown.getX(), (float) shown.getY()));
}

/** Where the page switch sits on the given page: over "Advanced ▸" on the Front page, over
    "◂ Dashboard" on the Advanced page (any page but 0). */
auralith::gui::layout::DesignRect pageNavDesign (int page)
{
    return page != 0 ? auralith::gui::layout::advancedPageNav : auralith::gui::layout::frontPageNav;
}

juce::Image frontBackground()
{
    return juce::ImageCache::getFromMemory (BinaryData::FrontBackground_png, BinaryData::FrontBackground_pngSize);
}

juce::Image advancedBackground()
{
    return juce::ImageCache::getFromMemory (BinaryData::AdvancedBackground_png,
                                            BinaryData::AdvancedBackground_pngSize);
}

/** Sets a parameter from the editor as one host-visible change gesture. */
void setParameterAsGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}
} // namespace

AuralithAudioProcessorEditor::AuralithAudioProcessorEditor (AuralithAudioProcessor& owner,
                                                            juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (owner),
      valueTreeState (state)
{
    backgroundImage = frontBackground();
    initializeControls();

    // The window keeps the layout's 2 : 1 shape between 75 % and 200 %, whether the user drags the
    // corner or the host resizes it.
    setResizable (true, true);
    setResizeLimits (Size::minimumWidth, Size::heightForWidth (Size::minimumWidth), Size::maximumWidth,
                     Size::heightForWidth (Size::maximumWidth));
    getConstrainer()->setFixedAspectRatio (Size::aspectRatio);

    const auto width = auralith::gui::sizepreference::loadWidth();
    setSize (width, Size::heightForWidth (width));
    rememberedWidth = width;
}

AuralithAudioProcessorEditor::~AuralithAudioProcessorEditor()
{
    if (isTimerRunning())
        rememberSize();

    // The look-and-feel members are destroyed before the controls that use them.
    for (auto* control : styledControls())
        control->setLookAndFeel (nullptr);
}

void AuralithAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, layoutArea());
}

void AuralithAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        createSizeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

juce::PopupMenu AuralithAudioProcessorEditor::createSizeMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&whiteComboLookAndFeel);

    for (const auto percent : Size::menuPercentages)
    {
        const auto width = Size::widthForPercent (percent);
        juce::PopupMenu::Item item (juce::String (percent) + " %");
        item.setTicked (width == getWidth());
        item.setAction ([safeThis = juce::Component::SafePointer<AuralithAudioProcessorEditor> (this), width] {
            if (safeThis != nullptr)
                safeThis->setSize (width, Size::heightForWidth (width));
        });
        menu.addItem (std::move (item));
    }

    return menu;
}

float AuralithAudioProcessorEditor::layoutScale() const
{
    // The whole layout stays inside the window even if a host gives it another shape.
    return juce::jmin ((float) getWidth() / (float) Size::baseWidth, (float) getHeight() / (float) Size::baseHeight);
}

juce::Rectangle<float> AuralithAudioProcessorEditor::layoutArea() const
{
    return juce::Rectangle<float> ((float) Size::baseWidth, (float) Size::baseHeight) * layoutScale();
}

void AuralithAudioProcessorEditor::resized()
{
    if (! controlsInitialised)
        return;

    namespace L = auralith::gui::layout;
    const std::pair<juce::Component*, L::DesignRect> placements[] = {
        { &focusStrengthSlider, L::focusStrengthKnob },
        { &focusRecoverySlider, L::focusRecoveryKnob },
        { &preDelaySlider, L::preDelayKnob },
        { &decaySlider, L::decayKnob },
        { &diffusionSlider, L::diffusionKnob },
        { &colorAirSlider, L::colorAirKnob },
        { &colorWarmthSlider, L::colorWarmthKnob },
        { &focusStrengthLabel, L::focusStrengthLabel },
        { &focusRecoveryLabel, L::focusRecoveryLabel },
        { &preDelayLabel, L::preDelayLabel },
        { &decayLabel, L::decayLabel },
        { &diffusionLabel, L::diffusionLabel },
        { &colorAirLabel, L::colorAirLabel },
        { &colorWarmthLabel, L::colorWarmthLabel },
        { &inputGainSlider, L::inputGainSlider },
        { &mixSlider, L::mixSlider },
        { &outputGainSlider, L::outputGainSlider },
        { &inputGainLabel, L::inputGainLabel },
        { &mixLabel, L::mixLabel },
        { &outputGainLabel, L::outputGainLabel },
        { &presetBox, L::presetBox },
        { &roomSizeSlider, L::roomSizeKnob },
        { &widthSlider, L::widthKnob },
        { &dampingHiFreqSlider, L::dampingHiFreqKnob },
        { &dampingHiMultSlider, L::dampingHiMultKnob },
        { &dampingLoFreqSlider, L::dampingLoFreqKnob },
        { &dampingLoMultSlider, L::dampingLoMultKnob },
        { &modRateSlider, L::modRateKnob },
        { &modDepthSlider, L::modDepthKnob },
        { &eqHiCutSlider, L::eqHiCutKnob },
        { &eqLoCutSlider, L::eqLoCutKnob },
        { &roomSizeLabel, L::roomSizeLabel },
        { &widthLabel, L::widthLabel },
        { &dampingHiFreqLabel, L::dampingHiFreqLabel },
        { &dampingHiMultLabel, L::dampingHiMultLabel },
        { &dampingLoFreqLabel, L::dampingLoFreqLabel },
        { &dampingLoMultLabel, L::dampingLoMultLabel },
        { &modRateLabel, L::modRateLabel },
        { &modDepthLabel, L::modDepthLabel },
        { &eqHiCutLabel, L::eqHiCutLabel },
        { &eqLoCutLabel, L::eqLoCutLabel },
    };

    const auto scale = layoutScale();

    for (const auto& [control, design] : placements)
        place (*control, design, scale);

    place (pageNav, pageNavDesign (currentPage), scale);

    // Sizes set before the editor has opened at the remembered one are not the user's.
    constexpr int settleMilliseconds = 500;
    if (rememberedWidth != 0 && getWidth() != rememberedWidth)
        startTimer (settleMilliseconds);
}

void AuralithAudioProcessorEditor::timerCallback()
{
    rememberSize();
}

void AuralithAudioProcessorEditor::rememberSize()
{
    stopTimer();

    if (getWidth() != rememberedWidth && auralith::gui::sizepreference::saveWidth (getWidth()))
        rememberedWidth = getWidth();
}

void AuralithAudioProcessorEditor::initializeControls()
{
    const auto labelTypeface = auralith::gui::createEmbeddedTypeface (BinaryData::LabelFont_ttf,
                                                                      (size_t) BinaryData::LabelFont_ttfSize);
    labelFont = auralith::gui::makeLabelFont (labelTypeface);

    // Knobs and horizontal sliders differ only in look, style and the (disabled) value pop-up.
    const auto setupSlider = [this] (bool isKnob, juce::Slider& slider, juce::Label& label,
                                     std::unique_ptr<SliderAttachment>& attachment, const juce::String& parameterID,
                                     const juce::String& labelText, double minimum, double maximum, double interval,
                                     const juce::String& suffix, int decimals) {
        if (isKnob)
            slider.setLookAndFeel (&dotKnobLookAndFeel);
        else
            slider.setLookAndFeel (&horizontalSliderLookAndFeel);

        slider.setSliderStyle (isKnob ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (minimum, maximum, interval);
        slider.setName (parameterID);
        slider.setTextValueSuffix (suffix);

        if (isKnob)
            slider.setPopupDisplayEnabled (false, false, this);

        addAndMakeVisible (slider);

        label.setFont (labelFont);
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (true, true, false);
        label.setText (labelText, juce::dontSendNotification);
        addAndMakeVisible (label);

        const auto formatValue = [&slider, decimals, suffix] { return juce::String (slider.getValue(), decimals) + suffix; };

        // The label shows the value only while the user drags the control.
        slider.onValueChange = [&slider, &label, formatValue] {
            if (slider.isMouseButtonDown())
                label.setText (formatValue(), juce::dontSendNotification);
        };

        slider.onDragEnd = [&label, labelText] { label.setText (labelText, juce::dontSendNotification); };

        label.onEditorShow = [&label, formatValue] {
            if (auto* editor = label.getCurrentTextEditor())
            {
                editor->setText (formatValue(), false);
                editor->selectAll();
            }
        };

        label.onEditorHide = [this, &slider, &label, parameterID, labelText, minimum, maximum] {
            // Escape puts the name back before the field closes: nothing was entered.
            if (label.getText() == labelText)
                return;

            const auto typed = label.getText().retainCharacters ("0123456789.-").getDoubleValue();
            const auto value = juce::jlimit ((float) minimum, (float) maximum, (float) typed);

            if (auto* parameter = valueTreeState.getParameter (parameterID))
                setParameterAsGesture (*parameter, value);

            slider.setValue (value, juce::dontSendNotification);

            // The label writes the typed text into itself after this callback; the name comes back
            // on the next pass of the message loop, if the label still exists then.
            juce::MessageManager::callAsync ([safeLabel = juce::Component::SafePointer<juce::Label> (&label), labelText] {
                if (safeLabel != nullptr)
                    safeLabel->setText (labelText, juce::dontSendNotification);
            });
        };

        attachment = std::make_unique<SliderAttachment> (valueTreeState, parameterID, slider);

        if (auto* parameter = valueTreeState.getParameter (parameterID))
            hostParameterMenu.add (slider, *parameter);
    };

    // Both take: slider, label, attachment, parameter ID, label text, minimum, maximum, interval, suffix,
    // decimals.
    const auto setupKnob = [&setupSlider] (auto&&... args) { setupSlider (true, args...); };
    const auto setupHorizontalSlider = [&setupSlider] (auto&&... args) { setupSlider (false, args...); };

    setupKnob (focusStrengthSlider, focusStrengthLabel, focusStrengthAttachment, ID::focusStrength, "Strength",
               0.0, 100.0, 0.01, " %", valueDecimals);
    setupKnob (focusRecoverySlider, focusRecoveryLabel, focusRecoveryAttachment, ID::focusRecovery, "Recovery",
               10.0, 1200.0, 1.0, " ms", valueDecimals);
    setupKnob (preDelaySlider, preDelayLabel, preDelayAttachment, ID::preDelay, "PreDelay",
               0.0, 250.0, 0.1, " ms", valueDecimals);
    setupKnob (decaySlider, decayLabel, decayAttachment, ID::decay, "Decay", 0.1, 6.0, 0.01, " s", valueDecimals);
    decaySlider.setLookAndFeel (&largeKnobLookAndFeel);
    setupKnob (diffusionSlider, diffusionLabel, diffusionAttachment, ID::diffusion, "Diffuse",
               0.0, 100.0, 0.01, " %", valueDecimals);
    setupKnob (colorAirSlider, colorAirLabel, colorAirAttachment, ID::colorAir, "Air",
               0.0, 100.0, 0.01, " %", valueDecimals);
    setupKnob (colorWarmthSlider, colorWarmthLabel, colorWarmthAttachment, ID::colorWarmth, "Warmth",
               0.0, 100.0, 0.01, " %", valueDecimals);
    setupKnob (roomSizeSlider, roomSizeLabel, roomSizeAttachment, ID::roomSize, "Space Size",
               0.0, 100.0, 0.1, " %", valueDecimals);
    setupKnob (widthSlider, widthLabel, widthAttachment, ID::width, "Space Width",
               0.0, 100.0, 0.1, " %", valueDecimals);
    setupKnob (dampingHiFreqSlider, dampingHiFreqLabel, dampingHiFreqAttachment, ID::dampingHiFreq, "Freq",
               1000.0, 20000.0, 1.0, " Hz", valueDecimals);
    setupKnob (dampingHiMultSlider, dampingHiMultLabel, dampingHiMultAttachment, ID::dampingHiMult, "Mult",
               0.0, 1.0, 0.01, " x", valueDecimals);
    setupKnob (dampingLoFreqSlider, dampingLoFreqLabel, dampingLoFreqAttachment, ID::dampingLoFreq, "Freq",
               20.0, 1000.0, 1.0, " Hz", valueDecimals);
    setupKnob (dampingLoMultSlider, dampingLoMultLabel, dampingLoMultAttachment, ID::dampingLoMult, "Mult",
               0.0, 1.0, 0.01, " x", valueDecimals);
    setupKnob (modRateSlider, modRateLabel, modRateAttachment, ID::modRate, "Rate",
               0.02, 5.0, 0.01, " Hz", valueDecimals);
    setupKnob (modDepthSlider, modDepthLabel, modDepthAttachment, ID::modDepth, "Depth",
               0.0, 100.0, 0.01, " %", valueDecimals);
    setupKnob (eqHiCutSlider, eqHiCutLabel, eqHiCutAttachment, ID::eqHiCut, "HiCut",
               1000.0, 20000.0, 1.0, " Hz", valueDecimals);
    setupKnob (eqLoCutSlider, eqLoCutLabel, eqLoCutAttachment, ID::eqLoCut, "LoCut",
               20.0, 1000.0, 1.0, " Hz", valueDecimals);

    setupHorizontalSlider (inputGainSlider, inputGainLabel, inputGainAttachment, ID::inputGain, "IN",
                           -24.0, 24.0, 0.01, " dB", valueDecimals);
    setupHorizontalSlider (mixSlider, mixLabel, mixAttachment, ID::mix, "MIX", 0.0, 100.0, 0.01, " %", valueDecimals);
    setupHorizontalSlider (outputGainSlider, outputGainLabel, outputGainAttachment, ID::outputGain, "OUT",
                           -24.0, 24.0, 0.01, " dB", valueDecimals);

    presetBox.addItemList (juce::StringArray (roomPresetNames, (int) std::size (roomPresetNames)), 1);
    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.setSelectedId (1, juce::dontSendNotification);
    // The box and its menu draw their text in the labels' embedded typeface, not in a machine font.
    if (labelTypeface != nullptr)
        whiteComboLookAndFeel.setDefaultSansSerifTypeface (labelTypeface);
    presetBox.setLookAndFeel (&whiteComboLookAndFeel);
    addAndMakeVisible (presetBox);
    presetAttachment = std::make_unique<ComboBoxAttachment> (valueTreeState, ID::verbAlgo, presetBox);

    if (auto* presetParameter = valueTreeState.getParameter (ID::verbAlgo))
        hostParameterMenu.add (presetBox, *presetParameter);

    addAndMakeVisible (pageNav);
    pageNav.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    pageNav.setAlwaysOnTop (true);

    if (auto* pageParameter = valueTreeState.getParameter (ID::pageNum))
    {
        pageAttachment = std::make_unique<juce::ParameterAttachment> (
            *pageParameter, [this] (float page) { setPage ((int) page); }, nullptr);

        currentPage = (int) pageParameter->getValue();
        setPage (currentPage);

        // The click only changes the parameter; the page follows through pageAttachment.
        pageNav.onClick = [pageParameter] {
            const auto newPage = juce::roundToInt (pageParameter->getValue()) ^ 1;
            setParameterAsGesture (*pageParameter, (float) newPage);
        };
    }

    controlsInitialised = true;
}

void AuralithAudioProcessorEditor::setPage (int page)
{
    currentPage = page;
    place (pageNav, pageNavDesign (page), layoutScale());
    updatePageVisibility();
    backgroundImage = page != 0 ? advancedBackground() : frontBackground();
    repaint();
}

void AuralithAudioProcessorEditor::updatePageVisibility()
{
    const bool front = currentPage == 0;

    for (auto* control : frontPageControls())
        control->setVisible (front);

    for (auto* control : advancedPageControls())
        control->setVisible (! front);
}

std::array<juce::Component*, 21> AuralithAudioProcessorEditor::frontPageControls()
{
    return { &focusStrengthSlider, &focusRecoverySlider, &preDelaySlider, &decaySlider, &diffusionSlider,
             &colorAirSlider, &colorWarmthSlider,
             &focusStrengthLabel, &focusRecoveryLabel, &preDelayLabel, &decayLabel, &diffusionLabel,
             &colorAirLabel, &colorWarmthLabel,
             &inputGainSlider, &mixSlider, &outputGainSlider,
             &inputGainLabel, &mixLabel, &outputGainLabel,
             &presetBox };
}

std::array<juce::Component*, 20> AuralithAudioProcessorEditor::advancedPageControls()
{
    return { &roomSizeSlider, &widthSlider, &dampingHiFreqSlider, &dampingHiMultSlider, &dampingLoFreqSlider,
             &dampingLoMultSlider, &modRateSlider, &modDepthSlider, &eqHiCutSlider, &eqLoCutSlider,
             &roomSizeLabel, &widthLabel, &dampingHiFreqLabel, &dampingHiMultLabel, &dampingLoFreqLabel,
             &dampingLoMultLabel, &modRateLabel, &modDepthLabel, &eqHiCutLabel, &eqLoCutLabel };
}

std::array<juce::Component*, 21> AuralithAudioProcessorEditor::styledControls()
{
    return { &focusStrengthSlider, &focusRecoverySlider, &preDelaySlider, &decaySlider, &diffusionSlider,
             &colorAirSlider, &colorWarmthSlider,
             &roomSizeSlider, &widthSlider, &dampingHiFreqSlider, &dampingHiMultSlider, &dampingLoFreqSlider,
             &dampingLoMultSlider, &modRateSlider, &modDepthSlider, &eqHiCutSlider, &eqLoCutSlider,
             &inputGainSlider, &mixSlider, &outputGainSlider,
             &presetBox };
}
