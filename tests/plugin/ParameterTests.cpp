/*
 * Checks the processor's published parameters against a fixed table and a few targeted cases. Each
 * test builds a fresh, unprepared AuralithAudioProcessor and reads it through three views: the
 * host's parameter list, the value-tree state looked up by ID, and the parameter tree of groups.
 * The table fixes the host order, IDs, display names, ranges and declared defaults. The other
 * tests cover the choice lists, the linear mapping from normalised values, parameters whose
 * display names are shared, and the groups that match the editor panels. No test prepares the
 * processor or processes audio.
 */
#include "PluginProcessor.h"
#include <gtest/gtest.h>

#include <set>

namespace
{
// Picks which concrete JUCE parameter class a row must have, and whether the checks on a
// continuous range apply to it.
enum class Kind
{
    choice,
    real
};

// One row of the published table. The minimum, maximum and defaultValue are in the parameter's own
// units, not normalised.
struct Expected
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum, maximum, defaultValue;
};

// The published parameter set in host order.
const Expected expectedParameters[] = {
    // clang-format off
    { "verbAlgo",      "Algorithm",   Kind::choice, 0.0f,    20.0f,    1.0f },
    { "focusStrength", "Strength",    Kind::real,   0.0f,    100.0f,   0.0f },
    { "focusRecovery", "Recovery",    Kind::real,   10.0f,   1200.0f,  150.0f },
    { "preDelay",      "PreDelay",    Kind::real,   0.0f,    250.0f,   0.0f },
    { "decay",         "Decay",       Kind::real,   0.1f,    6.0f,     1.5f },
    { "diffusion",     "Diffuse",     Kind::real,   0.0f,    100.0f,   60.0f },
    { "colorAir",      "Air",         Kind::real,   0.0f,    100.0f,   0.0f },
    { "colorWarmth",   "Warmth",      Kind::real,   0.0f,    100.0f,   0.0f },
    { "roomSize",      "Space Size",  Kind::real,   0.0f,    100.0f,   50.0f },
    { "width",         "Space Width", Kind::real,   0.0f,    100.0f,   100.0f },
    { "dampingHiFreq", "Freq",        Kind::real,   1000.0f, 20000.0f, 6000.0f },
    { "dampingHiMult", "Mult",        Kind::real,   0.0f,    1.0f,     0.5f },
    { "dampingLoFreq", "Freq",        Kind::real,   20.0f,   1000.0f,  200.0f },
    { "dampingLoMult", "Mult",        Kind::real,   0.0f,    1.0f,     0.3f },
    { "modRate",       "Rate",        Kind::real,   0.02f,   5.0f,     0.2f },
    { "modDepth",      "Depth",       Kind::real,   0.0f,    100.0f,   40.0f },
    { "eqHiCut",       "HiCut",       Kind::real,   1000.0f, 20000.0f, 12000.0f },
    { "eqLoCut",       "LoCut",       Kind::real,   20.0f,   1000.0f,  100.0f },
    { "earlySend",     "ER Send",     Kind::real,   0.0f,    1.0f,     0.7f },
    { "earlyLvl",      "ER Lvl",      Kind::real,   0.0f,    1.0f,     0.7f },
    { "lateLvl",       "Late Lvl",    Kind::real,   0.0f,    1.0f,     0.9f },
    { "inHiCut",       "In Hi-Cut",   Kind::real,   1000.0f, 20000.0f, 20000.0f },
    { "inLoCut",       "In Lo-Cut",   Kind::real,   20.0f,   1000.0f,  20.0f },
    { "inputGain",     "IN",          Kind::real,   -24.0f,  24.0f,    0.0f },
    { "mix",           "MIX",         Kind::real,   0.0f,    100.0f,   100.0f },
    { "outputGain",    "OUT",         Kind::real,   -24.0f,  24.0f,    0.0f },
    { "pageNum",       "Page",        Kind::choice, 0.0f,    1.0f,     0.0f },
    // clang-format on
};

// Values the preset loader writes at construction differ from the declared defaults, so the
// declared default is read from the parameter itself, not from its current value.
float declaredDefault (juce::RangedAudioParameter& p)
{
    // getDefaultValue is normalised to 0..1, so it is mapped back through the range. For example,
    // decay's default sits at (1.5 − 0.1) / 5.9 ≈ 0.237 and converts back to 1.5.
    return p.convertFrom0to1 (p.getDefaultValue());
}

// Position i in getParameters must match row i of the table. The size assertion ends the test
// before the loop could index past the table's end.
TEST (Parameters, MatchThePublishedTableInHostOrder)
{
    AuralithAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        SCOPED_TRACE (e.id);
        // A parameter that is not ranged gives nullptr here, and ASSERT_NE stops the test instead
        // of dereferencing it.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);

        // The index reported to the host must equal the list position, so the two cannot drift
        // apart.
        EXPECT_EQ (p->getParameterIndex(), i);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->getLabel().isEmpty());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Only the first row, verbAlgo, is a meta parameter. Setting it rewrites other parameters,
        // as the preset tests show.
        EXPECT_EQ (p->isMetaParameter(), i == 0);
        // The lookup by ID must reach the very object in the host list, so both views share one
        // parameter.
        EXPECT_EQ (processor.valueTreeState.getParameter (e.id), p);

        const auto& range = p->getNormalisableRange();
        // Exact equality holds for the range ends because both sides are the same literals. The
        // default goes through a normalise round trip, so it uses EXPECT_FLOAT_EQ instead.
        EXPECT_EQ (range.start, e.minimum);
        EXPECT_EQ (range.end, e.maximum);
        EXPECT_FLOAT_EQ (declaredDefault (*p), e.defaultValue);

        if (e.kind == Kind::real)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
            // An interval of 0 with a skew of 1 means a continuous, linear range. The
            // NormalisedValuesMapLinearlyOntoTheRange test depends on this.
            EXPECT_EQ (range.interval, 0.0f);
            EXPECT_EQ (range.skew, 1.0f);
            EXPECT_FALSE (range.symmetricSkew);
        }
        else
        {
            // Choice parameters skip the form checks of a float range. Their range runs from 0 to
            // the number of choices minus one, for example 0..20 for 21 preset names.
            EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr);
        }
    }
}

// Checks the two choice parameters: the 21 preset names in order, the text shown for the
// algorithm's default, and the two page names.
TEST (Parameters, ChoiceListsHoldPresetNamesAndPages)
{
    AuralithAudioProcessor processor;
    auto* algo = dynamic_cast<juce::AudioParameterChoice*> (processor.valueTreeState.getParameter ("verbAlgo"));
    auto* page = dynamic_cast<juce::AudioParameterChoice*> (processor.valueTreeState.getParameter ("pageNum"));
    ASSERT_NE (algo, nullptr);
    ASSERT_NE (page, nullptr);

    const juce::StringArray presetNames {
        "Classic Room S", "Classic Room M", "Classic Room L", "Bright Room S", "Bright Room M",
        "Bright Room L", "Dark Room S", "Dark Room M", "Dark Room L", "Clear Chamber S",
        "Clear Chamber M", "Clear Chamber L", "Dark Chamber S", "Dark Chamber M", "Dark Chamber L",
        "Dense Room S", "Dense Room M", "Dense Room L", "Vocal Room S", "Vocal Room M", "Vocal Room L"
    };
    EXPECT_EQ (algo->choices, presetNames);
    // getText is called through the base class, as a host would call it, on the normalised
    // default.
    const juce::AudioProcessorParameter& algoBase = *algo;
    // A default index of 1 in 0..20 normalises to 0.05, and its text must be the second name.
    EXPECT_EQ (algoBase.getText (algoBase.getDefaultValue(), 100), "Classic Room M");
    EXPECT_EQ (page->choices, (juce::StringArray { "Front", "Advanced" }));
    // No preset writes pageNum, so a fresh instance still holds its default index of 0.
    EXPECT_EQ (page->getIndex(), 0);

    // A second instance shares the same preset list contents.
    AuralithAudioProcessor other;
    auto* otherAlgo = dynamic_cast<juce::AudioParameterChoice*> (other.valueTreeState.getParameter ("verbAlgo"));
    EXPECT_EQ (otherAlgo->choices, presetNames);
}

// convertFrom0to1 must equal start + normalised × (end − start). Decay gives 0.1 + 0.5 × 5.9 =
// 3.05, focusRecovery gives 10 + 0.25 × 1190 = 307.5, dampingHiFreq gives 1000 + 0.5 × 19000 =
// 10500, and inputGain gives −24 + 0.5 × 48 = 0.
TEST (Parameters, NormalisedValuesMapLinearlyOntoTheRange)
{
    struct Case
    {
        const char* id;
        float normalised;
        float expected;
    };
    const Case cases[] = {
        // clang-format off
        { "decay",      0.5f, 3.05f },
        { "modRate",    0.0f, 0.02f },
        { "modRate",    1.0f, 5.0f },
        { "inputGain",  0.5f, 0.0f },
        // clang-format on
        { "focusRecovery", 0.25f, 307.5f },
        { "dampingHiFreq", 0.5f, 10500.0f },
    };

    AuralithAudioProcessor processor;
    for (const auto& c : cases)
    {
        auto* p = processor.valueTreeState.getParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_NEAR (p->convertFrom0to1 (c.normalised), c.expected, 1e-4f) << c.id << " at " << c.normalised;

        // Setting the value through the host path and reading the raw atomic checks that the same
        // mapping reaches the stored value. The 1e-4 tolerance absorbs float rounding.
        p->setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (processor.valueTreeState.getRawParameterValue (c.id)->load(), c.expected, 1e-4f) << c.id;
    }
}

// Two pairs of parameters show the same display names, "Freq" and "Mult". Looking each one up by
// ID must still reach that parameter alone.
TEST (Parameters, SharedDisplayNamesAreToldApartById)
{
    AuralithAudioProcessor processor;
    auto& state = processor.valueTreeState;
    // The Freq twins have different maxima (20000 and 1000), so converting 1.0 shows which
    // parameter was reached. The Mult twins both end at 1.0, so for them the check only confirms
    // that the lookup works.
    const std::pair<const char*, float> lookups[] = {
        { "dampingHiFreq", 20000.0f },
        { "dampingLoFreq", 1000.0f },
        { "dampingHiMult", 1.0f },
        { "dampingLoMult", 1.0f },
    };

    EXPECT_EQ (state.getParameter ("dampingHiFreq")->getName (10), "Freq");
    EXPECT_EQ (state.getParameter ("dampingLoFreq")->getName (10), "Freq");
    EXPECT_EQ (state.getParameter ("dampingHiMult")->getName (10), "Mult");
    EXPECT_EQ (state.getParameter ("dampingLoMult")->getName (10), "Mult");

    // Each lookup reaches its own parameter: the maximum of one must not show up in its twin.
    for (const auto& [id, maximum] : lookups)
        EXPECT_EQ (state.getParameter (id)->convertFrom0to1 (1.0f), maximum) << id;

    // Writing one twin at its maximum must leave the other twin's stored value untouched.
    state.getParameter ("dampingHiFreq")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (state.getRawParameterValue ("dampingHiFreq")->load(), 20000.0f);
    EXPECT_NE (state.getRawParameterValue ("dampingLoFreq")->load(), 20000.0f);
}
// getSubgroups(true) recurses, so a count equal to the seven panels also means no group holds a
// subgroup. Each panel is then found by ID, and its name, parent and parameter order are checked.
TEST (Parameters, EditorPanelsAreHostGroupsWithoutRepeatedNames)
{
    struct PanelRow
    {
        const char* id;
        const char* name;
        std::vector<juce::String> parameters;
    };
    const PanelRow panels[] = {
        // clang-format off
        { "focus",  "Focus",   { "focusStrength", "focusRecovery" } },
        { "color",  "Color",   { "colorAir", "colorWarmth" } },
        { "space",  "Space",   { "roomSize", "width" } },
        // clang-format on
        { "hiDamp", "Hi Damp", { "dampingHiFreq", "dampingHiMult" } },
        { "loDamp", "Lo Damp", { "dampingLoFreq", "dampingLoMult" } },
        { "mod", "Mod", { "modRate", "modDepth" } },
        { "eq", "EQ", { "eqHiCut", "eqLoCut" } },
    };

    AuralithAudioProcessor processor;
    const auto& tree = processor.getParameterTree();
    const auto groups = tree.getSubgroups (true);
    ASSERT_EQ (groups.size(), (int) std::size (panels));

    for (const auto& panel : panels)
    {
        SCOPED_TRACE (panel.id);
        const auto found = std::find_if (groups.begin(), groups.end(),
                                         [&] (auto* g) { return g->getID() == panel.id; });
        ASSERT_NE (found, groups.end());
        EXPECT_EQ ((*found)->getName(), panel.name);
        EXPECT_EQ ((*found)->getParent(), &tree) << "panels are not nested";

        std::vector<juce::String> ids;
        // getParameters(false) lists only the group's direct parameters, in group order, which
        // must match the panel's order.
        for (auto* p : (*found)->getParameters (false))
            ids.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID());
        EXPECT_EQ (ids, panel.parameters);
    }

    // What the VST3 validator checks per unit: no two parameters of one group (or of the top
    // level) share a display name.
    std::vector<const juce::AudioProcessorParameterGroup*> levels { &tree };
    // The levels are the root, whose direct parameters are the ungrouped ones, followed by every
    // group.
    levels.insert (levels.end(), groups.begin(), groups.end());
    for (auto* level : levels)
    {
        // std::set::insert returns false in .second for a name already seen, which fails the
        // expectation and reports the group's ID.
        std::set<juce::String> names;
        for (auto* p : level->getParameters (false))
            EXPECT_TRUE (names.insert (p->getName (100)).second)
                << "\"" << p->getName (100) << "\" twice in group \"" << level->getID() << "\"";
    }
}
} // namespace
