#pragma once

#include <JuceHeader.h>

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

    /** The controls of the Front page, in the order they are shown. */
    std::array<juce::Component*, 21> frontPageControls();
    /** The controls of the Advanced page, in the order they are shown. */
    std::array<juce::Component*, 20> advancedPageControls();
    /** The sliders and the preset box, which all use one of the editor's look-and-feels. */
    std::array<juce::Component*, 21> styledControls();

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Image backgroundImage;

    ParameterSlider focusStrengthSlider, focusRecoverySlider, preDelaySlider, decaySlider, diffusionSlider,
        colorAirSlider, colorWarmthSlider;
    std::unique_ptr<SliderAttachment> focusStrengthAttachment, focusRecoveryAttachment, preDelayAttachment,
        decayAttachment, diffusionAttachment, colorAirAttachment, colorWarmthAttachment;
    juce::Label focusStrengthLabel, focusRecoveryLabel, preDelayLabel, decayLabel, diffusionLabel,
        colorAirLabel, colorWarmthLabel;

    ParameterSlider inputGainSlider, mixSlider, outputGainSlider;
    std::unique_ptr<SliderAttachment> inputGainAttachment, mixAttachment, outputGainAttachment;
    juce::Label inputGainLabel, mixLabel, outputGainLabel;

    juce::ComboBox presetBox { juce::String() };
    std::unique_ptr<ComboBoxAttachment> presetAttachment;

    ParameterSlider roomSizeSlider, widthSlider, dampingHiFreqSlider, dampingHiMultSlider, dampingLoFreqSlider,
        dampingLoMultSlider, modRateSlider, modDepthSlider, eqHiCutSlider, eqLoCutSlider;
    std::unique_ptr<SliderAttachment> roomSizeAttachment, widthAttachment, dampingHiFreqAttachment,
        dampingHiMultAttachment, dampingLoFreqAttachment, dampingLoMultAttachment, modRateAttachment,
        modDepthAttachment, eqHiCutAttachment, eqLoCutAttachment;
    juce::Label roomSizeLabel, widthLabel, dampingHiFreqLabel, dampingHiMultLabel, dampingLoFreqLabel,
        dampingLoMultLabel, modRateLabel, modDepthLabel, eqHiCutLabel, eqLoCutLabel;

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
