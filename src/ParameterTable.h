#pragma once

#include "RoomPresets.h"
#include "gui/EditorLayout.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

// The parameters' string IDs: the keys of host automation and of the saved state.
namespace auralith::ParamIDs
{
// clang-format off
inline constexpr const char* verbAlgo      = "verbAlgo";
inline constexpr const char* focusStrength = "focusStrength";
inline constexpr const char* focusRecovery = "focusRecovery";
inline constexpr const char* preDelay      = "preDelay";
inline constexpr const char* decay         = "decay";
inline constexpr const char* diffusion     = "diffusion";
inline constexpr const char* colorAir      = "colorAir";
inline constexpr const char* colorWarmth   = "colorWarmth";
inline constexpr const char* roomSize      = "roomSize";
inline constexpr const char* width         = "width";
inline constexpr const char* dampingHiFreq = "dampingHiFreq";
inline constexpr const char* dampingHiMult = "dampingHiMult";
inline constexpr const char* dampingLoFreq = "dampingLoFreq";
inline constexpr const char* dampingLoMult = "dampingLoMult";
inline constexpr const char* modRate       = "modRate";
inline constexpr const char* modDepth      = "modDepth";
inline constexpr const char* eqHiCut       = "eqHiCut";
inline constexpr const char* eqLoCut       = "eqLoCut";
inline constexpr const char* earlySend     = "earlySend";
inline constexpr const char* earlyLvl      = "earlyLvl";
inline constexpr const char* lateLvl       = "lateLvl";
inline constexpr const char* inHiCut       = "inHiCut";
inline constexpr const char* inLoCut       = "inLoCut";
inline constexpr const char* inputGain     = "inputGain";
inline constexpr const char* mix           = "mix";
inline constexpr const char* outputGain    = "outputGain";
inline constexpr const char* pageNum       = "pageNum";
// clang-format on
} // namespace auralith::ParamIDs

// Everything the processor, the editor and the tools know of each parameter, in one row per parameter.
namespace auralith::params
{
/** The editor page a parameter's control is on (none: the parameter has no control). */
enum class Page
{
    none,
    front,
    advanced
};

/** The kind of control the editor shows for a parameter. */
enum class Control
{
    none,
    knob,
    largeKnob,
    horizontalSlider,
    comboBox
};

/** A framed panel of the editor; its parameters form one group for the host (a VST3 unit, an LV2
    port group), which also tells apart the panels' controls of the same name ("Freq", "Mult"). */
struct Panel
{
    const char* id;
    const char* name;
};

// clang-format off
inline constexpr Panel focusPanel  { "focus",  "Focus" };
inline constexpr Panel colorPanel  { "color",  "Color" };
inline constexpr Panel spacePanel  { "space",  "Space" };
inline constexpr Panel hiDampPanel { "hiDamp", "Hi Damp" };
inline constexpr Panel loDampPanel { "loDamp", "Lo Damp" };
inline constexpr Panel modPanel    { "mod",    "Mod" };
inline constexpr Panel eqPanel     { "eq",     "EQ" };
// clang-format on

/** The names of a choice parameter's choices, in index order. */
struct Choices
{
    const std::string_view* names = nullptr;
    std::size_t count = 0;
};

/** The rooms' names, in preset-table order: the choices of "verbAlgo". */
inline constexpr auto roomNames = [] {
    std::array<std::string_view, RoomPresets.size()> names {};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = RoomPresets[i].name;
    return names;
}();

/** The editor's pages: the choices of "pageNum". */
inline constexpr std::string_view pageNames[] = { "Front", "Advanced" };

using gui::layout::DesignRect;

/** One parameter. A choice parameter (`choices.count > 0`) ranges over its choice indices. */
struct Parameter
{
    const char* id;
    /** The name the host shows, which is also the editor's label text. */
    const char* name;
    double minimum, maximum, defaultValue;
    /** The unit of the values in the render tool's tables. */
    const char* unit;
    /** The editor's value display while dragging or typing: the value with `decimals` decimals, then `suffix`. */
    const char* suffix;
    int decimals;
    /** The editor's step (slider interval). */
    double step;
    /** The host group, or nullptr for the top level. */
    const Panel* panel;
    Page page;
    Control control;
    /** Where the control and its label sit on their page. */
    DesignRect controlArea, labelArea;
    Choices choices;
};

/** A choice parameter's row: its range is the choice indices. */
constexpr Parameter choiceParameter (const char* id, const char* name, Choices choices, int defaultIndex,
                                     const char* unit, Page page, Control control, DesignRect controlArea)
{
    return { id, name, 0.0, (double) choices.count - 1.0, (double) defaultIndex, unit, "", 0, 1.0, nullptr, page, control, controlArea, {}, choices };
}

namespace ID = auralith::ParamIDs;
namespace L = auralith::gui::layout;

/** Every parameter in host order. Each panel's parameters are neighbours, so that grouping them keeps
    this order. */
inline constexpr Parameter parameters[] = {
    choiceParameter (ID::verbAlgo, "Algorithm", { roomNames.data(), roomNames.size() }, 1, "preset", Page::front, Control::comboBox, L::presetBox),
    // clang-format off
    //  ID                 name           min      max       default   unit      suffix  dec  step  panel         page            control                    control area          label area            choices
    { ID::focusStrength, "Strength",    0.0,     100.0,    0.0,      "%",      " %",   2,   0.01, &focusPanel,  Page::front,    Control::knob,             L::focusStrengthKnob, L::focusStrengthLabel, {} },
    { ID::focusRecovery, "Recovery",    10.0,    1200.0,   150.0,    "ms",     " ms",  2,   1.0,  &focusPanel,  Page::front,    Control::knob,             L::focusRecoveryKnob, L::focusRecoveryLabel, {} },
    { ID::preDelay,      "PreDelay",    0.0,     250.0,    0.0,      "ms",     " ms",  2,   0.1,  nullptr,      Page::front,    Control::knob,             L::preDelayKnob,      L::preDelayLabel,      {} },
    { ID::decay,         "Decay",       0.1,     6.0,      1.5,      "s",      " s",   2,   0.01, nullptr,      Page::front,    Control::largeKnob,        L::decayKnob,         L::decayLabel,         {} },
    { ID::diffusion,     "Diffuse",     0.0,     100.0,    60.0,     "%",      " %",   2,   0.01, nullptr,      Page::front,    Control::knob,             L::diffusionKnob,     L::diffusionLabel,     {} },
    { ID::colorAir,      "Air",         0.0,     100.0,    0.0,      "%",      " %",   2,   0.01, &colorPanel,  Page::front,    Control::knob,             L::colorAirKnob,      L::colorAirLabel,      {} },
    { ID::colorWarmth,   "Warmth",      0.0,     100.0,    0.0,      "%",      " %",   2,   0.01, &colorPanel,  Page::front,    Control::knob,             L::colorWarmthKnob,   L::colorWarmthLabel,   {} },
    { ID::roomSize,      "Space Size",  0.0,     100.0,    50.0,     "%",      " %",   2,   0.1,  &spacePanel,  Page::advanced, Control::knob,             L::roomSizeKnob,      L::roomSizeLabel,      {} },
    { ID::width,         "Space Width", 0.0,     100.0,    100.0,    "%",      " %",   2,   0.1,  &spacePanel,  Page::advanced, Control::knob,             L::widthKnob,         L::widthLabel,         {} },
    { ID::dampingHiFreq, "Freq",        1000.0,  20000.0,  6000.0,   "Hz",     " Hz",  2,   1.0,  &hiDampPanel, Page::advanced, Control::knob,             L::dampingHiFreqKnob, L::dampingHiFreqLabel, {} },
    { ID::dampingHiMult, "Mult",        0.0,     1.0,      0.5,      "factor", " x",   2,   0.01, &hiDampPanel, Page::advanced, Control::knob,             L::dampingHiMultKnob, L::dampingHiMultLabel, {} },
    { ID::dampingLoFreq, "Freq",        20.0,    1000.0,   200.0,    "Hz",     " Hz",  2,   1.0,  &loDampPanel, Page::advanced, Control::knob,             L::dampingLoFreqKnob, L::dampingLoFreqLabel, {} },
    { ID::dampingLoMult, "Mult",        0.0,     1.0,      0.3,      "factor", " x",   2,   0.01, &loDampPanel, Page::advanced, Control::knob,             L::dampingLoMultKnob, L::dampingLoMultLabel, {} },
    { ID::modRate,       "Rate",        0.02,    5.0,      0.2,      "Hz",     " Hz",  2,   0.01, &modPanel,    Page::advanced, Control::knob,             L::modRateKnob,       L::modRateLabel,       {} },
    { ID::modDepth,      "Depth",       0.0,     100.0,    40.0,     "%",      " %",   2,   0.01, &modPanel,    Page::advanced, Control::knob,             L::modDepthKnob,      L::modDepthLabel,      {} },
    { ID::eqHiCut,       "HiCut",       1000.0,  20000.0,  12000.0,  "Hz",     " Hz",  2,   1.0,  &eqPanel,     Page::advanced, Control::knob,             L::eqHiCutKnob,       L::eqHiCutLabel,       {} },
    { ID::eqLoCut,       "LoCut",       20.0,    1000.0,   100.0,    "Hz",     " Hz",  2,   1.0,  &eqPanel,     Page::advanced, Control::knob,             L::eqLoCutKnob,       L::eqLoCutLabel,       {} },
    { ID::earlySend,     "ER Send",     0.0,     1.0,      0.7,      "gain",   "",     2,   0.01, nullptr,      Page::none,     Control::none,             {},                   {},                    {} },
    { ID::earlyLvl,      "ER Lvl",      0.0,     1.0,      0.7,      "gain",   "",     2,   0.01, nullptr,      Page::none,     Control::none,             {},                   {},                    {} },
    { ID::lateLvl,       "Late Lvl",    0.0,     1.0,      0.9,      "gain",   "",     2,   0.01, nullptr,      Page::none,     Control::none,             {},                   {},                    {} },
    { ID::inHiCut,       "In Hi-Cut",   1000.0,  20000.0,  20000.0,  "Hz",     " Hz",  2,   1.0,  nullptr,      Page::none,     Control::none,             {},                   {},                    {} },
    { ID::inLoCut,       "In Lo-Cut",   20.0,    1000.0,   20.0,     "Hz",     " Hz",  2,   1.0,  nullptr,      Page::none,     Control::none,             {},                   {},                    {} },
    { ID::inputGain,     "IN",          -24.0,   24.0,     0.0,      "dB",     " dB",  2,   0.01, nullptr,      Page::front,    Control::horizontalSlider, L::inputGainSlider,   L::inputGainLabel,     {} },
    { ID::mix,           "MIX",         0.0,     100.0,    100.0,    "% wet",  " %",   2,   0.01, nullptr,      Page::front,    Control::horizontalSlider, L::mixSlider,         L::mixLabel,           {} },
    { ID::outputGain,    "OUT",         -24.0,   24.0,     0.0,      "dB",     " dB",  2,   0.01, nullptr,      Page::front,    Control::horizontalSlider, L::outputGainSlider,  L::outputGainLabel,    {} },
    // clang-format on
    choiceParameter (ID::pageNum, "Page", { std::data (pageNames), std::size (pageNames) }, 0, "page", Page::none, Control::none, {}),
};

inline constexpr std::size_t count = std::size (parameters);

/** The table index of the parameter with this ID, or `count` when there is none. */
constexpr std::size_t indexOf (std::string_view id)
{
    for (std::size_t i = 0; i < count; ++i)
        if (id == parameters[i].id)
            return i;
    return count;
}

/** The row of the parameter with this ID, or nullptr when there is none. */
constexpr const Parameter* find (std::string_view id)
{
    const auto index = indexOf (id);
    return index < count ? &parameters[index] : nullptr;
}

/** The table index of a parameter whose ID is known at compile time (a constant of ParamIDs). */
template <const char* const& id>
constexpr std::size_t indexOf()
{
    constexpr auto i = indexOf (id);
    static_assert (i < count, "no parameter has this ID");
    return i;
}

//==============================================================================
// What the code built from the table relies on.
namespace check
{
constexpr bool isEmpty (DesignRect r) { return r.w <= 0.0f || r.h <= 0.0f; }
constexpr bool isSlider (Control c) { return c == Control::knob || c == Control::largeKnob || c == Control::horizontalSlider; }

constexpr bool rowsAreSound()
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& p = parameters[i];
        if (indexOf (p.id) != i || ! (p.minimum < p.maximum) || p.defaultValue < p.minimum || p.defaultValue > p.maximum)
            return false;
        // A control needs a page and an area on it, a slider also an area for its label, and the combo
        // box shows choices.
        if ((p.page == Page::none) != (p.control == Control::none))
            return false;
        if (p.control != Control::none && isEmpty (p.controlArea))
            return false;
        if (isSlider (p.control) && (isEmpty (p.labelArea) || p.choices.count > 0 || ! (p.step > 0.0)))
            return false;
        if (p.control == Control::comboBox && p.choices.count == 0)
            return false;
    }
    return true;
}

/** Each panel's rows are neighbours: the host group of a panel is made in one piece. */
constexpr bool panelsAreContiguous()
{
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 2; j < count; ++j)
            if (parameters[i].panel != nullptr && parameters[i].panel == parameters[j].panel
                && parameters[j - 1].panel != parameters[i].panel)
                return false;
    return true;
}

constexpr bool sameArea (DesignRect a, DesignRect b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

/** `areas` are the control areas (or the label areas) of the page's knobs (or sliders), in table order. */
template <std::size_t n>
constexpr bool listsPage (const DesignRect (&areas)[n], Page page, bool labels)
{
    std::size_t found = 0;
    for (const auto& p : parameters)
    {
        const bool wanted = p.page == page && (labels ? isSlider (p.control) : (p.control == Control::knob || p.control == Control::largeKnob));
        if (! wanted)
            continue;
        if (found >= n || ! sameArea (areas[found], labels ? p.labelArea : p.controlArea))
            return false;
        ++found;
    }
    return found == n;
}
} // namespace check

static_assert (check::rowsAreSound(), "a row has a duplicate ID, a default outside its range, or a control without a page or area");
static_assert (check::panelsAreContiguous(), "a panel's parameters must be neighbours in the table");
// The artwork draws a seat under every knob and keeps its decoration clear of the labels.
static_assert (check::listsPage (L::frontKnobs, Page::front, false) && check::listsPage (L::advancedKnobs, Page::advanced, false),
               "the artwork's knob lists must name the table's knobs");
static_assert (check::listsPage (L::frontLabels, Page::front, true) && check::listsPage (L::advancedLabels, Page::advanced, true),
               "the artwork's label lists must name the table's labels");
} // namespace auralith::params
