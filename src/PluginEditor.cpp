#include "PluginEditor.h"

#include "BinaryData.h"
#include "ParameterTable.h"
#include "gui/EditorLayout.h"
#include "gui/EditorSize.h"
#include "gui/EditorSizePreference.h"
#include "gui/LabelFont.h"

namespace
{
namespace ID = auralith::ParamIDs;
namespace P = auralith::params;

namespace Size = auralith::gui::editorsize;

// The artwork is drawn at twice the size of the 800 × 400 layout; the layout is given in its pixels.
constexpr float designToWindow = 0.5f;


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
    for (auto& c : controls)
        c.control->setLookAndFeel (nullptr);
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

    const auto scale = layoutScale();

    for (const auto& c : controls)
    {
        place (*c.control, c.parameter->controlArea, scale);
        if (c.label != nullptr)
            place (*c.label, c.parameter->labelArea, scale);
    }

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
    const auto setUpSlider = [this] (const P::Parameter& p, juce::Slider& slider, juce::Label& label) {
        const bool isKnob = p.control != P::Control::horizontalSlider;
        if (p.control == P::Control::largeKnob)
            slider.setLookAndFeel (&largeKnobLookAndFeel);
        else if (isKnob)
            slider.setLookAndFeel (&dotKnobLookAndFeel);
        else
            slider.setLookAndFeel (&horizontalSliderLookAndFeel);

        const juce::String parameterID = p.id, labelText = p.name, suffix = p.suffix;
        const auto decimals = p.decimals;
        const auto minimum = p.minimum, maximum = p.maximum;

        slider.setSliderStyle (isKnob ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (minimum, maximum, p.step);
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

        if (auto* parameter = valueTreeState.getParameter (parameterID))
            hostParameterMenu.add (slider, *parameter);
    };

    const auto setUpPresetBox = [this, &labelTypeface] (const P::Parameter& p, juce::ComboBox& box) {
        for (std::size_t i = 0; i < p.choices.count; ++i)
            box.addItem (juce::String (p.choices.names[i].data(), p.choices.names[i].size()), (int) i + 1);
        box.setJustificationType (juce::Justification::centred);
        box.setSelectedId (1, juce::dontSendNotification);
        // The box and its menu draw their text in the labels' embedded typeface, not in a machine font.
        if (labelTypeface != nullptr)
            whiteComboLookAndFeel.setDefaultSansSerifTypeface (labelTypeface);
        box.setLookAndFeel (&whiteComboLookAndFeel);
        addAndMakeVisible (box);

        if (auto* parameter = valueTreeState.getParameter (p.id))
            hostParameterMenu.add (box, *parameter);
    };

    // Each parameter with a control gets it here, in table order; the attachment is made last, once
    // the control is set up, so that it starts at the parameter's value.
    controls.reserve (P::count);
    for (const auto& p : P::parameters)
    {
        if (p.control == P::Control::none)
            continue;

        auto& c = controls.emplace_back();
        c.parameter = &p;
        if (p.control == P::Control::comboBox)
        {
            auto box = std::make_unique<juce::ComboBox> (juce::String());
            setUpPresetBox (p, *box);
            c.boxAttachment = std::make_unique<ComboBoxAttachment> (valueTreeState, p.id, *box);
            c.control = std::move (box);
        }
        else
        {
            auto slider = std::make_unique<ParameterSlider>();
            c.label = std::make_unique<juce::Label>();
            setUpSlider (p, *slider, *c.label);
            c.sliderAttachment = std::make_unique<SliderAttachment> (valueTreeState, p.id, *slider);
            c.control = std::move (slider);
        }
    }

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

    for (auto& c : controls)
    {
        const bool shown = (c.parameter->page == P::Page::front) == front;
        c.control->setVisible (shown);
        if (c.label != nullptr)
            c.label->setVisible (shown);
    }
}
