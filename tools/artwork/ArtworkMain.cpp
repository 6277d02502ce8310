// Draws the editor's two 1600 × 800 background images with JUCE graphics and writes them as PNG files.
// Usage: auralith-artwork <font.ttf> <output folder>
// The texts are drawn with the TrueType file given, the same one the plug-in embeds for its labels.

#include "CaveScene.h"
#include "PageArtwork.h"

namespace
{
// Any fixed seed: it only has to give the same picture every time.
constexpr juce::int64 sceneSeed = 0x41757261;

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: auralith-artwork <font.ttf> <output folder>\n";
        return 2;
    }

    juce::MemoryBlock fontData;
    const juce::File fontFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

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

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    folder.createDirectory();

    const auto front = folder.getChildFile ("FrontBackground.png");
    const auto advanced = folder.getChildFile ("AdvancedBackground.png");

    if (! writePng (artwork::paintFrontPage (scene, text), front)
        || ! writePng (artwork::paintAdvancedPage (scene, text), advanced))
    {
        std::cerr << "cannot write the images into " << folder.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << front.getFullPathName() << " and " << advanced.getFullPathName() << "\n";
    return 0;
}
