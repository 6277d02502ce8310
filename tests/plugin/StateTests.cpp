/*
 * Tests the saved state block: four bytes of magic, a four-byte little-endian length, the XML text
 * and a trailing zero byte. They cover its layout, round trips with edited values, rejection of
 * malformed blocks, and hostile documents that are either refused whole or repaired one parameter
 * at a time. Helpers forge blocks by hand (makeBlock, blockOf) or edit a real saved text (textOf,
 * withValue, withChildren). snapshot compares every parameter at once. Each test builds fresh
 * PreparedProcessor instances so that no state carries over between cases.
 */
#include "ProcessorTestSupport.h"
#include "SavedStateText.h"

namespace
{
using proctest::PreparedProcessor;

// Magic word that opens every saved block; the layout test checks getStateInformation's output
// against it, and makeBlock writes it, or a wrong one, to forge blocks.
constexpr std::uint32_t stateMagic = 0x21324356;

// Assembles four bytes starting at offset, lowest byte first, so the result is independent of the
// host's byte order. The caller must ensure offset + 4 does not exceed the block's size.
std::uint32_t readLittleEndian32 (const juce::MemoryBlock& block, size_t offset)
{
    const auto* b = static_cast<const std::uint8_t*> (block.getData()) + offset;
    return (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24);
}

// Writes magic and length exactly as given, whether or not length matches the text, so tests can
// forge inconsistent headers. MemoryOutputStream::writeInt writes little-endian, the order
// readLittleEndian32 reads. terminate adds the trailing zero that real blocks carry.
juce::MemoryBlock makeBlock (std::uint32_t magic, std::int32_t length, const std::string& text, bool terminate = true)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (length);
    out.write (text.data(), text.size());
    if (terminate)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// Every parameter's value in its own units, by ID.
std::map<juce::String, float> snapshot (AuralithAudioProcessor& processor)
{
    // Keyed by ID, so map equality compares every parameter in one step. Values are the raw
    // atomics in each parameter's own units, not normalised ones. Parameters that are not
    // RangedAudioParameter are left out.
    std::map<juce::String, float> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID()] = processor.valueTreeState.getRawParameterValue (ranged->getParameterID())->load();
    return values;
}

TEST (SavedState, BlockHoldsMagicLengthSortedSingleLineXmlAndATrailingZero)
{
    AuralithAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // At least 8 header bytes plus the trailing zero, and at least one byte of text.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (readLittleEndian32 (block, 0), stateMagic);
    // The length field counts the text only: a 1009-byte block carries 8 header bytes, 1000 bytes
    // of text and one zero, so it reads 1000.
    EXPECT_EQ (readLittleEndian32 (block, 4), block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    // The text starts right after the header, and the block's trailing zero ends the UTF-8 string.
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8));
    // The declaration and the root share one line, separated by a single space.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        ids.add (child->getStringAttribute ("id"));
    }
    // 27 parameters, in byte order from colorAir to width.
    ASSERT_EQ (ids.size(), 27);
    EXPECT_EQ (ids[0], "colorAir");
    EXPECT_EQ (ids[26], "width");
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_LT (std::strcmp (ids[i - 1].toRawUTF8(), ids[i].toRawUTF8()), 0) << ids[i - 1] << " before " << ids[i];
}

TEST (SavedState, RoundTripKeepsEveryValueWithAnEditedNonDefaultPreset)
{
    PreparedProcessor source;
    source.set ("verbAlgo", 13.0f); // "Dark Chamber M"
    // The edits include values the chosen preset would otherwise set, so a restore that applied
    // the preset after the values would lose them.
    const std::pair<const char*, float> edits[] = {
        { "roomSize", 71.5f },
        { "decay", 4.25f },
        { "diffusion", 12 },
        { "dampingHiFreq", 9000 },
        { "earlySend", 0.3f },
        { "lateLvl", 0.45f },
        { "inHiCut", 5000 },
        { "eqLoCut", 300 },
        { "width", 20 },
        { "mix", 40 },
        { "outputGain", -7 },
        { "pageNum", 1 },
    };
    for (const auto& [id, value] : edits)
        source.set (id, value);
    const auto saved = snapshot (source.processor);

    juce::MemoryBlock block;
    source.processor.getStateInformation (block);

    PreparedProcessor restored;
    // The restored processor starts from the default preset, so the saved preset and then the
    // saved values must both be applied.
    restored.processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (snapshot (restored.processor), saved);

    // The cut filters follow the restored values, not the preset's.
    EXPECT_FLOAT_EQ (ProcessorTestAccess::inHiCut (restored.processor).getTargetCutoff(), 5000.0f);
    // The filters' targets are checked as well as the parameter values, because the DSP must
    // follow the restored state.
    EXPECT_FLOAT_EQ (ProcessorTestAccess::eqLoCut (restored.processor).getTargetCutoff(), 300.0f);

    // And saving again gives the same bytes.
    juce::MemoryBlock again;
    restored.processor.getStateInformation (again);
    // Re-saving the restored state must be byte-identical, which the sorted IDs make possible.
    EXPECT_EQ (again, block);
}

TEST (SavedState, RestoringADifferentPresetClearsTheTail)
{
    PreparedProcessor source;
    source.set ("verbAlgo", 2.0f);
    juce::MemoryBlock block;
    source.processor.getStateInformation (block);

    // Each call builds a fresh target, so both runs are identical except for the restore.
    auto levelAfter = [&] (bool restore) {
        PreparedProcessor target;
        target.set ("decay", 6.0f);
        auto burst = proctest::noise (2, 24000);
        target.process (burst);
        if (restore)
            target.processor.setStateInformation (block.getData(), (int) block.getSize());
        const auto after = target.processSilence (9600);
        // Only the second half of the silence is measured; the first 4800 samples are skipped.
        return proctest::rms (after, 4800, 4800);
    };
    // With the restore the remaining tail must be below 3 % of the RMS it has without one.
    EXPECT_LT (levelAfter (true), 0.03f * levelAfter (false));
}

TEST (SavedState, BadBlocksAreIgnored)
{
    // Most cases start from this text and its length, so each differs from a good block only in
    // the way its name says.
    const std::string validXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"mix\" value=\"5\"/></PARAMS>";
    const auto len = (std::int32_t) validXml.size();
    auto wholeBlock = [] (const std::string& text) { return makeBlock (stateMagic, (std::int32_t) text.size(), text); };
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // In "8 bytes" the header claims len bytes but none follow. In "not XML" the length 9 is
    // exactly that of "not xml!!". In "truncated XML" the full length is claimed, only half the
    // text follows and there is no terminator. The random block is seeded so it is the same on
    // every run.
    const Case cases[] = {
        { "empty", {} },
        { "8 bytes", makeBlock (stateMagic, len, "", false) },
        { "wrong magic", makeBlock (0x12345678, len, validXml) },
        { "length 0", makeBlock (stateMagic, 0, validXml) },
        { "negative length", makeBlock (stateMagic, -5, validXml) },
        { "not XML", makeBlock (stateMagic, 9, "not xml!!") },
        { "truncated XML", makeBlock (stateMagic, len, validXml.substr (0, validXml.size() / 2), false) },
        { "random bytes", [] { juce::MemoryBlock b (64); juce::Random r (9); r.fillBitsRandomly (b.getData(), b.getSize()); return b; }() },
        // Inputs on which the framework's XML and number readers misbehave.
        { "not UTF-8", wholeBlock ("<PARAMS><PARAM id=\"mix\" value=\"5\xff\"/></PARAMS>") },
        // UTF-8 that the framework lets through but writes back as other bytes: the next save of the
        // restored state could not be restored.
        { "overlong form in a tag name", wholeBlock ("<PARAMS><PAR\xc1\xb2 id=\"mix\" value=\"5\"/></PARAMS>") },
        { "overlong form in a value", wholeBlock ("<PARAMS><PARAM id=\"mix\" value=\"5\xe0\x80\xb5\"/></PARAMS>") },
        { "surrogate", wholeBlock ("<PARAMS><PARAM id=\"mix\" value=\"5\"/><X\xed\xa0\x80/></PARAMS>") },
        { "beyond U+10FFFF", wholeBlock ("<PARAMS><PARAM id=\"mix\" value=\"5\"/><X\xf4\x90\x80\x80/></PARAMS>") },
        { "sequence cut short", wholeBlock ("<PARAMS><PARAM id=\"mix\" value=\"5\"/><X\xe2\x82/></PARAMS>") },
        { "processing instruction in content", wholeBlock ("<PARAMS><PARAM id=\"mix\" value=\"5\"/><?pi x?>text</PARAMS>") },
        { "repeated attribute", wholeBlock ("<PARAMS><PARAM id=\"mix\" value=\"5\" value=\"6\"/></PARAMS>") },
        { "exponent beyond an int", wholeBlock ("<PARAMS><PARAM id=\"mix\" value=\"1e-4500047689\"/></PARAMS>") },
    };

    for (const auto& c : cases)
    {
        PreparedProcessor p;
        // mix is moved off its default first, so a bad block that applied a value, or reset
        // everything to defaults, would change the snapshot.
        p.set ("mix", 77.0f);
        const auto before = snapshot (p.processor);
        p.processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        // Every bad block must leave all values untouched.
        EXPECT_EQ (snapshot (p.processor), before) << c.what;
    }
}

TEST (SavedState, NonAsciiTextRestoresAndSavesToABlockThatRestoresAlike)
{
    // Two-, three- and four-byte characters, at the edges of their ranges, in a foreign element's value:
    // restored, saved and restored again, the values stay.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"mix\" value=\"5\"/>"
                             "<X a=\"\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"/></PARAMS>";
    PreparedProcessor first;
    // The length excludes the terminator, as in blocks the processor writes.
    const auto block = makeBlock (stateMagic, (std::int32_t) text.size(), text);
    first.processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (first.get ("mix"), 5.0f, 1e-4f);

    juce::MemoryBlock saved;
    first.processor.getStateInformation (saved);
    PreparedProcessor second;
    // second starts with mix at 77, so matching first shows the re-saved block carried every
    // value, including the 5.
    second.set ("mix", 77.0f);
    second.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (snapshot (second.processor), snapshot (first.processor));
}

TEST (SavedState, LengthBeyondTheBlockIsCutToTheBlock)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"mix\" value=\"5\"/></PARAMS>";
    // The length field claims far more than the block holds; the restore reads only up to the
    // block's end and still finds mix.
    const auto block = makeBlock (stateMagic, 100000, xml);
    PreparedProcessor p;
    p.processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (p.get ("mix"), 5.0f);
}

TEST (SavedState, ForeignDocumentRestoresDefaultsForEverythingItLacks)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <SOMETHING><PARAM id=\"mix\" value=\"25\"/><PARAM id=\"other\" value=\"3\"/></SOMETHING>";
    const auto block = makeBlock (stateMagic, (std::int32_t) xml.size(), xml);

    // verbAlgo and outputGain are moved off their defaults, so the test can see that the foreign
    // document resets them.
    PreparedProcessor p;
    p.set ("verbAlgo", 9.0f);
    p.set ("outputGain", 6.0f);
    p.processor.setStateInformation (block.getData(), (int) block.getSize());

    // mix is taken from the PARAM child even though the root is not PARAMS.
    EXPECT_FLOAT_EQ (p.get ("mix"), 25.0f);
    for (auto* param : p.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged->getParameterID() == "mix")
            continue;
        // Defaults are compared in the parameter's own units, converted from the normalised
        // default.
        EXPECT_NEAR (p.get (ranged->getParameterID().toRawUTF8()), ranged->convertFrom0to1 (ranged->getDefaultValue()), 1e-4f)
            << ranged->getParameterID();
    }

    // The unknown child stays in the tree and is saved again.
    juce::MemoryBlock saved;
    p.processor.getStateInformation (saved);
    const std::string bytes (static_cast<const char*> (saved.getData()), saved.getSize());
    // The PARAM child whose ID names no parameter is kept and written out on the next save.
    EXPECT_NE (bytes.find ("id=\"other\""), std::string::npos);
}

TEST (SavedState, OldBlocksWithAnotherPresetLoadIntoTheSameValues)
{
    // A block as written before: "verbAlgo" 4 with edited preset-controlled values.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"decay\" value=\"5.5\"/>"
                            "<PARAM id=\"roomSize\" value=\"90\"/><PARAM id=\"verbAlgo\" value=\"4\"/></PARAMS>";
    const auto block = makeBlock (stateMagic, (std::int32_t) xml.size(), xml);
    PreparedProcessor p;
    // verbAlgo sorts after decay and roomSize in the text. Selecting preset 4 must not overwrite
    // the values read before it.
    p.processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (p.get ("verbAlgo"), 4.0f);
    EXPECT_FLOAT_EQ (p.get ("decay"), 5.5f);
    EXPECT_FLOAT_EQ (p.get ("roomSize"), 90.0f);
}

std::string repeated (const std::string& piece, int times)
{
    std::string s;
    // Reserving up front avoids repeated reallocation for the 30 000-piece inputs.
    s.reserve (piece.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

std::string nested (int depth)
{
    // depth levels of <a>: nested (2) is "<a><a></a></a>".
    return repeated ("<a>", depth) + repeated ("</a>", depth);
}

/** `count` attributes with distinct names, as a damaged or hostile file might carry them. */
std::string manyAttributes (int count)
{
    // Names run a0, a1, … so they are all distinct and never trip the duplicate-attribute check:
    // manyAttributes (2) is ' a0="1" a1="1"'.
    std::string s;
    for (int i = 0; i < count; ++i)
        s += " a" + std::to_string (i) + "=\"1\"";
    return s;
}

juce::MemoryBlock blockOf (const std::string& text)
{
    // A well-formed header with the correct length and the trailing zero.
    return makeBlock (stateMagic, (std::int32_t) text.size(), text);
}

std::string textOf (const juce::MemoryBlock& block)
{
    // Drops the 8 header bytes and the trailing zero: the inverse of blockOf for a well-formed
    // block.
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

/** `text` with the value of parameter `id` replaced by `value`. */
std::string withValue (std::string text, const std::string& id, const std::string& value)
{
    const auto key = "id=\"" + id + "\" value=\"";
    // Relies on the saved order of id before value, and only the first match is edited. The ID
    // must be present in text.
    const auto at = text.find (key) + key.size();
    return text.replace (at, text.find ('"', at) - at, value);
}

/** `text` with `extra` inserted just before the root's closing tag. */
std::string withChildren (std::string text, const std::string& extra)
{
    // Inserts before the last closing root tag, so extra elements become children of PARAMS. text
    // must contain "</PARAMS>".
    return text.insert (text.rfind ("</PARAMS>"), extra);
}

TEST (HostileStates, AreRefusedOrRepairedInBoundedTimeAndTheAudioStaysFinite)
{
    // A project's state with edits everywhere, which the damaged versions below start from.
    PreparedProcessor source;
    // Preset 13 and the edits make the saved values differ from both the defaults and the target's
    // mix of 77.
    source.set ("verbAlgo", 13.0f);
    for (const auto& [id, value] : { std::pair { "mix", 40.0f }, { "decay", 4.25f }, { "width", 20.0f }, { "outputGain", -7.0f } })
        source.set (id, value);
    const auto saved = snapshot (source.processor);
    juce::MemoryBlock savedBlock;
    source.processor.getStateInformation (savedBlock);
    const auto savedText = textOf (savedBlock);
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    // Expected values after a repair drops a non-finite value; they must equal the processor's
    // defaults for mix and verbAlgo.
    const auto defaultMix = 100.0f;
    const auto defaultAlgorithm = 1.0f;
    constexpr int limit = auralith::maxStateDocumentDepth;

    struct Case
    {
        std::string what, text;
        // A refused block leaves both the values and the saved bytes as they were. Otherwise the
        // saved values, overridden by changed, must be restored.
        bool refused;
        std::map<juce::String, float> changed; // restored values that differ from `saved`
        std::vector<std::string> repaired; // IDs the repair notes must name
    };
    // Depths count the root: PARAMS around nested (limit) makes limit + 1 levels and is refused.
    // withChildren adding nested (limit - 1) inside PARAMS makes exactly limit levels and is
    // accepted. The empty-element pairs work the same way, with (limit - 1) or (limit - 2) <a>
    // levels plus <b/>. The names cases bracket auralith::maxStateDocumentNames. "mix given twice,
    // the last one NaN" expects two notes naming mix.
    std::vector<Case> cases = {
        // The framework's reader recurses per level: such nesting overflowed the stack.
        { "30 000 nested elements", declaration + "<PARAMS>" + nested (30000) + "</PARAMS>", true, {}, {} },
        { "nesting one level past the limit", "<PARAMS>" + nested (limit) + "</PARAMS>", true, {}, {} },
        { "an empty element one level past the limit",
          withChildren (savedText, repeated ("<a>", limit - 1) + "<b/>" + repeated ("</a>", limit - 1)),
          true,
          {},
          {} },
        { "nesting inside an entity definition",
          "<!DOCTYPE PARAMS [<!ENTITY e \"" + nested (30000) + "\">]><PARAMS>&e;</PARAMS>",
          true,
          {},
          {} },
        { "nesting after an unquoted attribute value", "<PARAMS><b c=1 \"" + nested (30000) + "\"/></PARAMS>", true, {}, {} },
        { "nesting behind \"/>\" in attribute values",
          "<PARAMS>" + repeated ("<a v=\"/>\">", 30000) + repeated ("</a>", 30000) + "</PARAMS>",
          true,
          {},
          {} },
        // The framework would write 60 000 attributes back in time quadratic in their number.
        { "60 000 attributes", withChildren (savedText, "<x" + manyAttributes (60000) + "/>"), true, {}, {} },
        { "100 000 attributes", withChildren (savedText, "<x" + manyAttributes (100000) + "/>"), true, {}, {} },
        { "names one past the limit", withChildren (savedText, "<x" + manyAttributes (auralith::maxStateDocumentNames) + "/>"), true, {}, {} },
        { "an attribute twice", withChildren (savedText, "<x a=\"1\" b=\"2\" a=\"2\"/>"), true, {}, {} },
        { "one attribute as text and as base64", withChildren (savedText, "<x v=\"1\" base64:v=\"1.A\"/>"), true, {}, {} },
        { "exponent beyond an int behind a character reference",
          withValue (savedText, "mix", "1&#101;-4500047689"),
          true,
          {},
          {} },

        // Restoring costs time linear in the size, however the size is made up.
        { "names up to the limit", withChildren (savedText, "<x" + manyAttributes (auralith::maxStateDocumentNames - 5) + "/>"), false, {}, {} },
        { "60 000 elements", withChildren (savedText, repeated ("<x y=\"1\"/>", 60000)), false, {}, {} },
        { "nesting at the limit", withChildren (savedText, nested (limit - 1)), false, {}, {} },
        { "an empty element at the limit",
          withChildren (savedText, repeated ("<a>", limit - 2) + "<b/>" + repeated ("</a>", limit - 2)),
          false,
          {},
          {} },

        // One parameter's damage costs that parameter's value only.
        { "mix given twice", withChildren (savedText, "<PARAM id=\"mix\" value=\"7\"/>"), false, { { "mix", 7.0f } }, { "mix" } },
        { "mix given 30 000 times", withChildren (savedText, repeated ("<PARAM id=\"mix\" value=\"7\"/>", 30000)), false, { { "mix", 7.0f } }, { "mix" } },
        { "mix given twice, the last one NaN", withChildren (savedText, "<PARAM id=\"mix\" value=\"nan\"/>"), false, { { "mix", defaultMix } }, { "mix", "mix" } },
        { "verbAlgo NaN", withValue (savedText, "verbAlgo", "nan"), false, { { "verbAlgo", defaultAlgorithm } }, { "verbAlgo" } },
    };
    // Every spelling the framework's number reader takes for a value that is not finite, and numbers
    // beyond a float.
    for (const auto* spelling : { "nan", "NaN", "-nan", " nan", "+NAN", "inf", "-inf", "Infinity", "-INFINITY",
                                  "1e39", "-3.5e38", "1e400", "1&#101;400" })
        cases.push_back ({ std::string ("mix \"") + spelling + "\"", withValue (savedText, "mix", spelling), false, { { "mix", defaultMix } }, { "mix" } });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto block = blockOf (c.text);

        PreparedProcessor target;
        // mix at 77 lets a refused case show that nothing at all was applied.
        target.set ("mix", 77.0f);
        const auto before = snapshot (target.processor);
        juce::MemoryBlock stateBefore;
        // The saved bytes are kept as well as the values, so a refusal must also leave unknown
        // children unchanged.
        target.processor.getStateInformation (stateBefore);

        // A hang guard only: restoring 1 MB takes well under a second (see the processor benchmark).
        const auto start = juce::Time::getMillisecondCounterHiRes();
        target.processor.setStateInformation (block.getData(), (int) block.getSize());
        // Ten seconds is only a bound to catch a hang.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);

        juce::MemoryBlock stateAfter;
        target.processor.getStateInformation (stateAfter);
        if (c.refused)
        {
            EXPECT_EQ (snapshot (target.processor), before);
            EXPECT_EQ (stateAfter, stateBefore);
        }
        else
        {
            auto expected = saved;
            for (const auto& [id, value] : c.changed)
                expected[id] = value;
            EXPECT_EQ (snapshot (target.processor), expected);

            // The state saved now restores the same values: the audio and the saved state agree.
            PreparedProcessor reloaded;
            reloaded.processor.setStateInformation (stateAfter.getData(), (int) stateAfter.getSize());
            EXPECT_EQ (snapshot (reloaded.processor), expected);
        }

        juce::StringArray repairs;
        // Parsed again on its own to collect the repair notes. It must return null exactly for the
        // refused cases.
        const auto xml = AuralithAudioProcessor::parseStateBlock (block.getData(), (int) block.getSize(), &repairs);
        EXPECT_EQ (xml == nullptr, c.refused);
        EXPECT_EQ (repairs.size(), (int) c.repaired.size()) << repairs.joinIntoString ("\n");
        // jmin keeps the index in range when the counts differ, while the common prefix is still
        // checked.
        for (int i = 0; i < juce::jmin (repairs.size(), (int) c.repaired.size()); ++i)
            EXPECT_TRUE (repairs[i].contains ("\"" + c.repaired[(size_t) i] + "\"")) << repairs[i];

        auto audio = proctest::noise (2, 4096);
        target.process (audio);
        // Whatever the block did, processing afterwards must give only finite samples.
        EXPECT_TRUE (proctest::allFinite (audio));
    }
}

TEST (HostileStates, ARepairedStateIsSavedWithOneFiniteValuePerParameter)
{
    PreparedProcessor source;
    juce::MemoryBlock block;
    source.processor.getStateInformation (block);
    // Three kinds of damage at once: decay NaN, mix given twice more, and the last mix infinite.
    const auto damaged = blockOf (withChildren (withValue (textOf (block), "decay", "nan"),
                                                "<PARAM id=\"mix\" value=\"3\"/><PARAM id=\"mix\" value=\"inf\"/>"));

    PreparedProcessor p;
    p.processor.setStateInformation (damaged.getData(), (int) damaged.getSize());
    juce::MemoryBlock saved;
    p.processor.getStateInformation (saved);

    // Parses the text between the 8-byte header and the trailing zero.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9));
    ASSERT_NE (xml, nullptr);
    std::map<juce::String, int> count;
    for (auto* child : xml->getChildIterator())
    {
        ++count[child->getStringAttribute ("id")];
        EXPECT_TRUE (std::isfinite (child->getStringAttribute ("value").getFloatValue())) << child->toString();
    }
    // The duplicated mix entries collapse into one, and every one of the 27 parameters appears
    // once with a finite value.
    EXPECT_EQ ((int) count.size(), 27);
    for (const auto& [id, n] : count)
        EXPECT_EQ (n, 1) << id;
}

TEST (ParameterReactions, CutChangesRetargetOnceAndPageChangesNothing)
{
    PreparedProcessor p;
    // Without this the glides that preparation starts would blur the midway reading.
    p.processSilence (512); // finish the glides that preparation starts
    auto& inHi = ProcessorTestAccess::inHiCut (p.processor);

    // The target changes at once; only the designed cutoff glides toward it.
    p.set ("inHiCut", 1000.0f);
    EXPECT_FLOAT_EQ (inHi.getTargetCutoff(), 1000.0f);
    p.processSilence (24); // half of the 96-step glide at 48 kHz: 24 samples on each of two channels
    const auto midway = inHi.getDesignedCutoff();
    // Half-way through, the designed cutoff lies strictly between the new target and the bound
    // above it.
    EXPECT_GT (midway, 1000.0f);
    EXPECT_LT (midway, 17500.0f);

    // The same target again does not restart the glide.
    p.set ("inHiCut", 1000.0f);
    p.processSilence (1);
    // A restarted glide could move the cutoff back up; the same target must keep it at or below
    // midway.
    EXPECT_LE (inHi.getDesignedCutoff(), midway);

    // The settings' version counter must not advance for a change of pageNum, even after blocks
    // are processed.
    const auto versionBefore = ProcessorTestAccess::settings (p.processor).version;
    p.set ("pageNum", 1.0f);
    p.processSilence (512);
    EXPECT_EQ (ProcessorTestAccess::settings (p.processor).version, versionBefore);
}
} // namespace
