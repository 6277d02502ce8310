#include "gui/LabelFont.h"

namespace auralith::gui
{
namespace
{
constexpr float labelKerning = 0.1f;

juce::uint32 readBigEndian32 (const juce::uint8* bytes)
{
    return ((juce::uint32) bytes[0] << 24) | ((juce::uint32) bytes[1] << 16) | ((juce::uint32) bytes[2] << 8) | bytes[3];
}

/** Checks the font's header and table directory: the toolkit's FreeType typeface dereferences a
    face that failed to load, so data that is not a complete font must not reach it. */
bool isCompleteSfnt (const void* fontData, size_t fontDataSize)
{
    constexpr size_t headerSize = 12, tableRecordSize = 16;
    constexpr juce::uint32 trueTypeOutlines = 0x00010000, appleTrueType = 0x74727565 /* "true" */,
                           postScriptOutlines = 0x4f54544f /* "OTTO" */;

    if (fontData == nullptr || fontDataSize < headerSize)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (fontData);
    const auto version = readBigEndian32 (bytes);

    if (version != trueTypeOutlines && version != appleTrueType && version != postScriptOutlines)
        return false;

    const auto numTables = (size_t) ((bytes[4] << 8) | bytes[5]);

    if (numTables == 0 || headerSize + numTables * tableRecordSize > fontDataSize)
        return false;

    for (size_t i = 0; i < numTables; ++i)
    {
        const auto* record = bytes + headerSize + i * tableRecordSize;
        const auto offset = (juce::uint64) readBigEndian32 (record + 8);
        const auto length = (juce::uint64) readBigEndian32 (record + 12);

        if (offset + length > fontDataSize)
            return false;
    }

    return true;
}
} // namespace

juce::Typeface::Ptr createEmbeddedTypeface (const void* fontData, size_t fontDataSize)
{
    if (! isCompleteSfnt (fontData, fontDataSize))
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData, fontDataSize);

    // A face the toolkit could not read has no name and would draw nothing.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;

    return typeface;
}

juce::Font makeLabelFont (juce::Typeface::Ptr typeface)
{
    if (typeface == nullptr)
        return juce::Font (labelFontHeight);

    return juce::Font (typeface).withHeight (labelFontHeight).withExtraKerningFactor (labelKerning);
}
} // namespace auralith::gui
