/*
 * Checks editor snapshots pixel by pixel against the embedded artwork and against the expected
 * drawing of the knobs and the MIX slider, writes a PNG of each page to the snapshot folder, and
 * checks the embedded images and label font. The fixture tests set parameters through setFromHost
 * before taking each snapshot, so every snapshot shows the values just set. The window coordinates
 * used throughout are those of the 800 × 400 window, which shows the 1600 × 800 artwork at half
 * size.
 */
#include "EditorTestSupport.h"

#include "BinaryData.h"
#include "gui/LabelFont.h"

namespace
{
using guitest::EditorTest;

// Compared with EXPECT_EQ, so the pixels tested must be drawn in exactly these colours, with no
// blending.
const juce::Colour knobBlue { 0xff004aad };
const juce::Colour trackGrey { 0xff8a8a8a };

juce::Image frontBackground()
{
    return juce::ImageCache::getFromMemory (BinaryData::FrontBackground_png, BinaryData::FrontBackground_pngSize);
}

// A threshold rather than pure white allows for smoothing from scaling and antialiasing.
bool isWhite (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; }

juce::File snapshotFolder()
{
    return juce::File (AURALITH_GUI_SNAPSHOT_DIR);
}

class EditorDrawing : public EditorTest
{
};

TEST_F (EditorDrawing, BackgroundIsTheArtworkAtHalfSize)
{
    const auto shot = snapshot();
    const auto art = frontBackground();
    // Exactly twice the window size, so window pixel (x, y) covers artwork pixels 2x to 2x+1 and
    // 2y to 2y+1.
    ASSERT_EQ (art.getWidth(), 1600);
    ASSERT_EQ (art.getHeight(), 800);

    // Each window pixel shows the 2 × 2 block of artwork pixels under it. The points lie away from
    // every control.
    for (const auto point : { juce::Point<int> (20, 100), juce::Point<int> (600, 80), juce::Point<int> (780, 390),
                              juce::Point<int> (68, 200), juce::Point<int> (186, 250) })
    {
        float sum[3] {};
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
            {
                const auto c = art.getPixelAt (point.x * 2 + dx, point.y * 2 + dy);
                sum[0] += c.getRed();
                sum[1] += c.getGreen();
                sum[2] += c.getBlue();
            }

        const auto shown = shot.getPixelAt (point.x, point.y);
        SCOPED_TRACE (point.toString());
        // The average of the 2 × 2 block may differ by up to 6 levels, which allows for the
        // scaler's filtering.
        EXPECT_NEAR (shown.getRed(), sum[0] / 4.0f, 6.0f);
        EXPECT_NEAR (shown.getGreen(), sum[1] / 4.0f, 6.0f);
        EXPECT_NEAR (shown.getBlue(), sum[2] / 4.0f, 6.0f);
    }

    // The FOCUS panel's 3-pixel outline (artwork x 136-139 and 371-374) lands on window columns 68 and 186.
    EXPECT_TRUE (isWhite (shot.getPixelAt (68, 200)));
    EXPECT_TRUE (isWhite (shot.getPixelAt (186, 200)));
}

TEST_F (EditorDrawing, KnobsShowABlueDiscWithTheirDotAtTheValue)
{
    // Mid position puts the dot straight up: 14.2 pixels above the centre of a 53-pixel knob, and
    // the large knob's thumb 52.8 pixels above its centre.
    setFromHost ("colorAir", 50.0f);
    setFromHost ("decay", 3.05f);
    const auto front = snapshot();

    // Knob bounds start at (646, 147) and are 53 wide, so the centre is (672, 173); the dot 14.2
    // pixels up is sampled at row 159.
    const juce::Point<int> airCentre { 646 + 26, 147 + 26 };
    EXPECT_EQ (front.getPixelAt (airCentre.x, airCentre.y), knobBlue);
    EXPECT_TRUE (isWhite (front.getPixelAt (airCentre.x, airCentre.y - 14)));
    EXPECT_EQ (front.getPixelAt (airCentre.x, airCentre.y + 14), knobBlue);
    EXPECT_EQ (front.getPixelAt (airCentre.x - 14, airCentre.y), knobBlue);

    // The large knob is 145 wide at (328, 149), giving centre (400, 221); the thumb lies 53 rows
    // up, while 30 rows up is still disc.
    const juce::Point<int> decayCentre { 328 + 72, 149 + 72 };
    EXPECT_EQ (front.getPixelAt (decayCentre.x, decayCentre.y), knobBlue);
    EXPECT_TRUE (isWhite (front.getPixelAt (decayCentre.x, decayCentre.y - 53)));
    EXPECT_EQ (front.getPixelAt (decayCentre.x, decayCentre.y - 30), knobBlue);

    // At its minimum the Warmth dot sits at the lower left (1.2π), not at the top.
    setFromHost ("colorWarmth", 0.0f);
    // A fresh snapshot is needed, because the one above was taken before Warmth changed.
    const auto shot = snapshot();
    const juce::Point<int> warmthCentre { 646 + 26, 241 + 26 };
    // With the dot moved away, the top of the Warmth knob now shows plain disc.
    EXPECT_EQ (shot.getPixelAt (warmthCentre.x, warmthCentre.y - 14), knobBlue);
    // JUCE measures this angle clockwise from 12 o'clock: from centre (672.5, 267.5), 1.2π gives
    // about (664.1, 279.0), which is pixel (664, 278).
    const auto lowerLeft = juce::Point<float> ((float) warmthCentre.x + 0.5f, (float) warmthCentre.y + 0.5f)
                               .getPointOnCircumference (14.2f, 1.2f * juce::MathConstants<float>::pi);
    EXPECT_TRUE (isWhite (shot.getPixelAt ((int) lowerLeft.x, (int) lowerLeft.y)));
}

TEST_F (EditorDrawing, SliderThumbSitsAtTheValueOnAGreyAndWhiteTrack)
{
    // The MIX slider (326, 354, 145 × 15) draws in x 341-456; its track runs along y 361.5.
    setFromHost ("mix", 50.0f);
    const auto shot = snapshot();
    // 341 + 57.5 = 398.5 truncates to 398, which lies within the 15-pixel thumb.
    const int thumbX = 398, trackY = 361; // 341 + 0.5 × 115 = 398.5

    EXPECT_TRUE (isWhite (shot.getPixelAt (thumbX, trackY)));
    EXPECT_TRUE (isWhite (shot.getPixelAt (thumbX, trackY + 5))); // inside the 15-pixel thumb
    EXPECT_TRUE (isWhite (shot.getPixelAt (thumbX - 25, trackY))); // value part of the track
    // Past the thumb, the unfilled track is grey rather than white.
    EXPECT_EQ (shot.getPixelAt (thumbX + 25, trackY), trackGrey); // rest of the track
    EXPECT_FALSE (isWhite (shot.getPixelAt (thumbX + 25, trackY + 5))); // the artwork beside the track
}

TEST_F (EditorDrawing, PagesRenderToPngFilesForReview)
{
    // The folder must exist before the output stream can open a file inside it.
    snapshotFolder().createDirectory();

    for (const int page : { 0, 1 })
    {
        setFromHost ("pageNum", (float) page);
        const auto file = snapshotFolder().getChildFile (page == 0 ? "editor-front.png" : "editor-advanced.png");
        // JUCE's FileOutputStream appends to an existing file, so without this the new PNG would
        // follow the old one's bytes.
        file.deleteFile();

        {
            // The inner scope closes the stream, so the file is complete before it is loaded
            // again.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot(), out));
        }

        // Loading the file back confirms it decodes as an image the size of the window.
        const auto written = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (written.getWidth(), 800);
        EXPECT_EQ (written.getHeight(), 400);
    }
}

//==============================================================================
TEST (EmbeddedAssets, ImagesAreOpaque1600By800PngsPassedWithTheirExactLength)
{
    const std::pair<const char*, int> images[] = { { BinaryData::FrontBackground_png, BinaryData::FrontBackground_pngSize },
                                                   { BinaryData::AdvancedBackground_png,
                                                     BinaryData::AdvancedBackground_pngSize } };
    // The last 12 bytes of every PNG: the empty IEND chunk and its fixed CRC. A stored size that
    // is too long or too short moves this check off them.
    const juce::uint8 pngEnd[] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82 };

    for (const auto& [data, size] : images)
    {
        // Comparing against the end position checks that the stored size ends exactly at the PNG's
        // end.
        EXPECT_EQ (std::memcmp (data + size - 12, pngEnd, 12), 0);

        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_EQ (image.getWidth(), 1600);
        ASSERT_EQ (image.getHeight(), 800);

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        bool opaque = true;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                opaque = opaque && pixels.getPixelColour (x, y).isOpaque();
        EXPECT_TRUE (opaque);
    }
}

TEST (EmbeddedAssets, LabelFontLoadsAndUnreadableDataFallsBackToTheDefaultFont)
{
    const auto typeface = auralith::gui::createEmbeddedTypeface (BinaryData::LabelFont_ttf,
                                                                 (size_t) BinaryData::LabelFont_ttfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Manrope");
    EXPECT_EQ (auralith::gui::makeLabelFont (typeface).getTypefaceName(), "Manrope");

    // The array is 64 bytes long: the text followed by zero padding, none of it a font.
    const char notAFont[64] = "certainly not a TrueType font";
    EXPECT_EQ (auralith::gui::createEmbeddedTypeface (notAFont, sizeof (notAFont)), nullptr);
    // A real font cut to its first 4096 bytes must also be rejected.
    EXPECT_EQ (auralith::gui::createEmbeddedTypeface (BinaryData::LabelFont_ttf, 4096), nullptr); // cut short

    // With no typeface, the label font falls back to the default sans-serif at height 18.
    const auto fallback = auralith::gui::makeLabelFont (nullptr);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (fallback.getHeight(), 18.0f);
}
} // namespace
