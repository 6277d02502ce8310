#pragma once

// The editor window's sizes, in logical pixels. The controls are laid out for the 800 × 400 window and
// the whole layout is scaled to the window; the artwork is drawn at 1600 × 800, so even the largest
// size shows it pixel for pixel.
namespace auralith::gui::editorsize
{
inline constexpr int baseWidth = 800;
inline constexpr int baseHeight = 400;
inline constexpr double aspectRatio = (double) baseWidth / baseHeight;

inline constexpr int minimumWidth = 600; // 75 %
inline constexpr int maximumWidth = 1600; // 200 %, the artwork's own size

/** The sizes the editor's menu offers, in percent of the base size. */
inline constexpr int menuPercentages[] = { 75, 100, 125, 150, 200 };

constexpr int widthForPercent (int percent) { return baseWidth * percent / 100; }
constexpr int heightForWidth (int width) { return width * baseHeight / baseWidth; }
} // namespace auralith::gui::editorsize
