#pragma once

#include <JuceHeader.h>

#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "gui/DotKnobLookAndFeel.h"
#include "gui/HostParameterMenu.h"
#include "gui/HorizontalSliderLookAndFeel.h"
#include "gui/LargeKnobLookAndFeel.h"
#include "gui/ParameterSlider.h"
#include "gui/TransparentButton.h"
#include "gui/WhiteComboLAF.h"

/** The plug-in window with a Front and an Advanced page, chosen by "pageNum". Its layout is made for
    800 × 400 pixels and scales with the window, which the user sizes from 75 % to 200 % (corner or
    right-click menu on the background). The size is remembered as the user's preference and every new
    editor opens at it. */
class AuralithAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private juce::Timer
{
public:
    /** Builds and binds every control and opens on the page stored in "pageNum". */
    AuralithAudioProcessorEditor (AuralithAudioProcessor& owner, juce::AudioProcessorValueTreeState& state);
    ~AuralithAudioProcessorEditor() override;

    /** Paints the current page's background; the controls paint themselves on top. */
    void paint (juce::Graphics& g) override;

    /** Places every control from the layout table, scaled to the window. */
    void resized() override;

    /** A right-click on the background opens the size menu. */
    void mouseDown (const juce::MouseEvent& event) override;

    /** The window sizes offered on the background (75 to 200 %), the current one ticked; choosing
        one resizes the window. */
    juce::PopupMenu createSizeMenu();

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void initializeControls();
    /** Remembers the current size as the user's preference (a resize ends in a burst of calls; the
        last one is written once the window has been still for a moment). */
    void timerCallback() override;
    void rememberSize();
    /** The factor from the 800 × 400 layout to the window. */
    float layoutScale() const;
    /** Where the scaled layout lies in the window (all of it when the window is 2 : 1). */
    juce::Rectangle<float> layoutArea() const;
    void setPage (int page);
    void updatePageVisibility();

    /** One parameter's control: a slider with its label, or the preset box (no label). */
    struct ParameterControl
    {
        const auralith::params::Parameter* parameter;
        std::unique_ptr<juce::Component> control;
        std::unique_ptr<juce::Label> label;
        std::unique_ptr<SliderAttachment> sliderAttachment;
        std::unique_ptr<ComboBoxAttachment> boxAttachment;
    };

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Image backgroundImage;

    /** The parameters' controls, in table order. */
    std::vector<ParameterControl> controls;

    juce::Font labelFont;

    HorizontalSliderLookAndFeel horizontalSliderLookAndFeel;
    DotKnobLookAndFeel dotKnobLookAndFeel;
    LargeKnobLookAndFeel largeKnobLookAndFeel;

    TransparentButton pageNav { "pageNav" };
    std::unique_ptr<juce::ParameterAttachment> pageAttachment;
    int currentPage = 0;

    WhiteComboLAF whiteComboLookAndFeel;
    bool controlsInitialised = false;

    // Declared after the controls it listens to, so that it lets go of them before they go.
    HostParameterMenu hostParameterMenu { *this };

    /** The width last read from or written to the preference; 0 until the editor has its first size. */
    int rememberedWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuralithAudioProcessorEditor)
};
