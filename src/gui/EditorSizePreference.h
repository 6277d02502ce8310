#pragma once

#include <JuceHeader.h>

// The editor's window size as the user last set it. It is a preference of the user, not part of a
// project: it lives in a settings file in the user's configuration folder, shared by every instance and
// session, and never in the plug-in's saved state.
namespace auralith::gui::sizepreference
{
/** The settings file: "Orvane/Auralith Reverb.settings" in the user's configuration folder
    ($XDG_CONFIG_HOME, else ~/.config, on Linux; the toolkit's usual place elsewhere). */
juce::File settingsFile();

/** The remembered window width, limited to the editor's range of widths; the base width when
    nothing usable is remembered. */
int loadWidth();

/** Remembers a window width, limited to the editor's range of widths. Returns false when the file
    cannot be written (the size is then simply not remembered). */
bool saveWidth (int width);
} // namespace auralith::gui::sizepreference
