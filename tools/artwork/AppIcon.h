#pragma once

#include "TextPainter.h"

namespace artwork
{
/** The square sizes, in pixels, at which the Standalone app's icon is drawn (each goes into the
    freedesktop icon theme folder of its size). */
constexpr int appIconSizes[] = { 48, 128, 256 };

/** The Standalone app's icon, size × size pixels with a transparent surround: a window onto the
    cave's central crystals in a rounded square with a white rim, and the title's first letter
    outlined with its blue glow. Drawn as shapes at each size, so small icons stay sharp. */
juce::Image paintAppIcon (const juce::Image& caveScene, const TextPainter& text, int size);
} // namespace artwork
