// Draws the editor's two 1600 × 800 background images and the Standalone app's icon (one file per
// size, AppIcon-<size>.png) with JUCE graphics and writes them as PNG files.
// Usage: auralith-artwork [--check] <font.ttf> <folder>
// The texts are drawn with the TrueType file given, the same one the plug-in embeds for its labels.
// With --check nothing is written: the images in the folder are compared with freshly drawn ones,
// and the exit code says whether they are still what the tool draws.

#include "AppIcon.h"
#include "CaveScene.h"
#include "PageArtwork.h"

namespace
{
// Any fixed seed: it only has to give the same picture every time.
constexpr juce::int64 sceneSeed = 0x41757261;

// A committed image still matches when almost every pixel is within a small distance of a fresh
// drawing; this leaves room for rounding differences between builds of the toolkit.
constexpr int channelTolerance = 8;
constexpr double allowedDifferingShare = 0.005;

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

bool matchesFile (const juce::Image& drawn, const juce::File& file)
{
    const auto stored = juce::ImageFileFormat::loadFrom (file);

    if (stored.getWidth() != drawn.getWidth() || stored.getHeight() != drawn.getHeight())
    {
        std::cerr << file.getFullPathName() << ": missing or not " << drawn.getWidth() << " x " << drawn.getHeight()
                  << "\n";
        return false;
    }

    int differing = 0;

    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x)
        {
            const auto a = drawn.getPixelAt (x, y), b = stored.getPixelAt (x, y);
            const auto distance = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                              std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
            differing += distance > channelTolerance ? 1 : 0;
        }

    const auto share = differing / (double) (drawn.getWidth() * drawn.getHeight());
    std::cout << file.getFileName() << ": " << differing << " pixels differ from a fresh drawing\n";
    return share <= allowedDifferingShare;
}
} // namespace

int main (int argc, char* argv[])
{
    const bool check = argc == 4 && juce::String (argv[1]) == "--check";

    if (argc != (check ? 4 : 3))
    {
        std::cerr << "usage: auralith-artwork [--check] <font.ttf> <folder>\n";
        return 2;
    }

    const auto* fontPath = argv[check ? 2 : 1];
    const auto* folderPath = argv[check ? 3 : 2];

    juce::MemoryBlock fontData;
    const juce::File fontFile (juce::File::getCurrentWorkingDirectory().getChildFile (fontPath));

    if (! fontFile.loadFileAsData (fontData) || fontData.isEmpty())
    {
        std::cerr << "cannot read font " << fontFile.getFullPathName() << "\n";
        return 1;
    }

    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    if (typeface == nullptr || typeface->getName().isEmpty())
    {
        std::cerr << "not a usable TrueType font: " << fontFile.getFullPathName() << "\n";
        return 1;
    }

    const artwork::TextPainter text (typeface);
    const auto scene = artwork::paintCaveScene (sceneSeed);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderPath);

    std::vector<std::pair<juce::File, juce::Image>> images {
        { folder.getChildFile ("FrontBackground.png"), artwork::paintFrontPage (scene, text) },
        { folder.getChildFile ("AdvancedBackground.png"), artwork::paintAdvancedPage (scene, text) },
    };
    for (const auto size : artwork::appIconSizes)
        images.emplace_back (folder.getChildFile ("AppIcon-" + juce::String (size) + ".png"),
                             artwork::paintAppIcon (scene, text, size));

    if (check)
    {
        bool allMatch = true;

        for (const auto& [file, image] : images)
            allMatch = matchesFile (image, file) && allMatch;

        if (allMatch)
            return 0;

        std::cerr << "the images are out of date: regenerate them with the build target `artwork`\n";
        return 1;
    }

    folder.createDirectory();

    for (const auto& [file, image] : images)
    {
        if (! writePng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << "wrote " << file.getFullPathName() << "\n";
    }

    return 0;
}
