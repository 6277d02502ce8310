#pragma once

// Where everything sits, in design coordinates: pixels of the 1600 × 800 background artwork, which
// the editor shows at half size. The parameter table (ParameterTable.h) gives each control its
// rectangles, from which the editor places it; the artwork tool draws the panels, headings, knob
// seats and page-switch texts around them (its knob and label lists below must match the table's,
// which the table checks when it is compiled).
namespace auralith::gui::layout
{
/** A rectangle in design coordinates. */
struct DesignRect
{
    float x, y, w, h;

    constexpr float right() const { return x + w; }
    constexpr float bottom() const { return y + h; }
    constexpr float centreX() const { return x + w * 0.5f; }
    constexpr float centreY() const { return y + h * 0.5f; }
};

inline constexpr float designWidth = 1600.0f;
inline constexpr float designHeight = 800.0f;

// Front page
// clang-format off
inline constexpr DesignRect focusStrengthKnob  { 200.8f, 294.5f, 106.8f, 106.8f };
inline constexpr DesignRect focusRecoveryKnob  { 200.8f, 481.4f, 106.8f, 106.8f };
inline constexpr DesignRect preDelayKnob       { 502.4f, 481.4f, 106.8f, 106.8f };
inline constexpr DesignRect decayKnob          { 655.0f, 298.3f, 289.9f, 289.9f };
inline constexpr DesignRect diffusionKnob      { 990.8f, 481.4f, 106.8f, 106.8f };
inline constexpr DesignRect colorAirKnob       { 1291.8f, 294.5f, 106.8f, 106.8f };
inline constexpr DesignRect colorWarmthKnob    { 1291.8f, 481.4f, 106.8f, 106.8f };
// clang-format on
inline constexpr DesignRect focusStrengthLabel { 154.1f, 412.2f, 200.0f, 33.0f };
inline constexpr DesignRect focusRecoveryLabel { 154.1f, 599.2f, 200.0f, 33.0f };
// clang-format off
inline constexpr DesignRect preDelayLabel      { 455.8f, 599.2f, 200.0f, 33.0f };
inline constexpr DesignRect decayLabel         { 700.0f, 599.2f, 200.0f, 33.0f };
inline constexpr DesignRect diffusionLabel     { 944.2f, 599.2f, 200.0f, 33.0f };
inline constexpr DesignRect colorAirLabel      { 1245.2f, 412.2f, 200.0f, 33.0f };
inline constexpr DesignRect colorWarmthLabel   { 1245.2f, 599.2f, 200.0f, 33.0f };
inline constexpr DesignRect inputGainSlider    { 189.4f, 707.0f, 290.0f, 30.0f };
inline constexpr DesignRect mixSlider          { 652.7f, 707.0f, 290.0f, 30.0f };
inline constexpr DesignRect outputGainSlider   { 1116.1f, 707.0f, 290.0f, 30.0f };
inline constexpr DesignRect inputGainLabel     { 277.9f, 745.4f, 117.5f, 33.0f };
inline constexpr DesignRect mixLabel           { 741.2f, 745.4f, 117.5f, 33.0f };
inline constexpr DesignRect outputGainLabel    { 1204.6f, 745.4f, 117.5f, 33.0f };
inline constexpr DesignRect presetBox          { 550.0f, 187.8f, 500.0f, 80.0f };
// clang-format on

// Advanced page
// clang-format off
inline constexpr DesignRect roomSizeKnob       { 201.4f, 267.8f, 106.8f, 106.8f };
inline constexpr DesignRect widthKnob          { 201.4f, 481.4f, 106.8f, 106.8f };
inline constexpr DesignRect dampingHiFreqKnob  { 473.8f, 267.8f, 106.8f, 106.8f };
inline constexpr DesignRect dampingHiMultKnob  { 473.8f, 481.4f, 106.8f, 106.8f };
inline constexpr DesignRect dampingLoFreqKnob  { 746.6f, 267.8f, 106.8f, 106.8f };
inline constexpr DesignRect dampingLoMultKnob  { 746.6f, 481.4f, 106.8f, 106.8f };
inline constexpr DesignRect modRateKnob        { 1019.2f, 267.8f, 106.8f, 106.8f };
inline constexpr DesignRect modDepthKnob       { 1019.2f, 481.4f, 106.8f, 106.8f };
inline constexpr DesignRect eqHiCutKnob        { 1291.8f, 267.8f, 106.8f, 106.8f };
inline constexpr DesignRect eqLoCutKnob        { 1291.8f, 481.4f, 106.8f, 106.8f };
inline constexpr DesignRect roomSizeLabel      { 155.1f, 385.8f, 200.0f, 33.0f };
inline constexpr DesignRect widthLabel         { 155.1f, 599.2f, 200.0f, 33.0f };
// clang-format on
inline constexpr DesignRect dampingHiFreqLabel { 427.6f, 385.8f, 200.0f, 33.0f };
inline constexpr DesignRect dampingHiMultLabel { 427.6f, 599.2f, 200.0f, 33.0f };
inline constexpr DesignRect dampingLoFreqLabel { 700.0f, 385.8f, 200.0f, 33.0f };
inline constexpr DesignRect dampingLoMultLabel { 700.0f, 599.2f, 200.0f, 33.0f };
// clang-format off
inline constexpr DesignRect modRateLabel       { 972.4f, 385.8f, 200.0f, 33.0f };
inline constexpr DesignRect modDepthLabel      { 972.4f, 599.2f, 200.0f, 33.0f };
inline constexpr DesignRect eqHiCutLabel       { 1244.9f, 385.8f, 200.0f, 33.0f };
inline constexpr DesignRect eqLoCutLabel       { 1244.9f, 599.2f, 200.0f, 33.0f };
// clang-format on

// The page switch: its text in the artwork lies inside these areas, which the editor makes clickable.
inline constexpr DesignRect frontPageNav { 1310.0f, 26.0f, 272.0f, 58.0f };
inline constexpr DesignRect advancedPageNav { 20.0f, 26.0f, 288.0f, 58.0f };

inline constexpr DesignRect frontKnobs[] = { focusStrengthKnob, focusRecoveryKnob, preDelayKnob, decayKnob,
                                             diffusionKnob, colorAirKnob, colorWarmthKnob };
inline constexpr DesignRect advancedKnobs[] = { roomSizeKnob, widthKnob, dampingHiFreqKnob, dampingHiMultKnob,
                                                dampingLoFreqKnob, dampingLoMultKnob, modRateKnob, modDepthKnob,
                                                eqHiCutKnob, eqLoCutKnob };
inline constexpr DesignRect frontLabels[] = { focusStrengthLabel, focusRecoveryLabel, preDelayLabel, decayLabel,
                                              diffusionLabel, colorAirLabel, colorWarmthLabel, inputGainLabel,
                                              mixLabel, outputGainLabel };
inline constexpr DesignRect advancedLabels[] = { roomSizeLabel, widthLabel, dampingHiFreqLabel, dampingHiMultLabel,
                                                 dampingLoFreqLabel, dampingLoMultLabel, modRateLabel,
                                                 modDepthLabel, eqHiCutLabel, eqLoCutLabel };
} // namespace auralith::gui::layout
