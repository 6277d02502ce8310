#include "gui/EditorSizePreference.h"
#include "gui/EditorSize.h"

namespace auralith::gui::sizepreference
{
namespace
{
namespace Size = editorsize;

const char* const widthKey = "editorWidth";

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Auralith Reverb";
    options.folderName = "Orvane";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Written when asked, not on a timer of the file's own.
    options.millisecondsBeforeSaving = -1;
    return options;
}

int limitedWidth (int width)
{
    return juce::jlimit (Size::minimumWidth, Size::maximumWidth, width);
}
} // namespace

juce::File settingsFile()
{
    const auto options = settingsOptions();

#if JUCE_LINUX || JUCE_BSD
    // The toolkit's default on Linux is a folder directly in the home folder; settings belong in the
    // XDG configuration folder.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto folder = juce::File::isAbsolutePath (configHome) ? juce::File (configHome) : juce::File ("~/.config");
    return folder.getChildFile (options.folderName).getChildFile (options.applicationName + options.filenameSuffix);
#else
    return options.getDefaultFile();
#endif
}

int loadWidth()
{
    const juce::PropertiesFile settings (settingsFile(), settingsOptions());
    const auto stored = settings.getValue (widthKey).trim();

    // Anything but a plain number (an edited or damaged file) counts as nothing remembered.
    if (stored.isEmpty() || ! stored.containsOnly ("0123456789"))
        return Size::baseWidth;

    // More digits than any width has would overflow the conversion; such a number is simply large.
    constexpr int maximumDigits = 6;
    return stored.length() > maximumDigits ? Size::maximumWidth : limitedWidth (stored.getIntValue());
}

bool saveWidth (int width)
{
    juce::PropertiesFile settings (settingsFile(), settingsOptions());
    settings.setValue (widthKey, limitedWidth (width));
    return settings.saveIfNeeded();
}
} // namespace auralith::gui::sizepreference
