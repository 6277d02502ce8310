/*
 * Holds the fixed, compile-time table of room presets that the processor's loadPreset copies into
 * the reverb, damping and cut-filter parameters and the cut filters. Each row fills every field of
 * one RoomPreset, and its position is its index in the "verbAlgo" choice list, so rows must not be
 * reordered or removed without changing that list. Within a family, the rows run S, M, L with
 * growing roomSize and decay; for example, Classic Room goes 0.33, 0.45, 0.6 in size and 0.8, 1.2,
 * 1.8 in decay.
 */
#pragma once

#include <array>
#include <string_view>

namespace auralith
{
/** One room preset: coordinated values of the reverb, damping and cut-filter parameters.
    Fractions (roomSize, width, diffusion, modDepth) are 0..1; the parameters hold them × 100. */
struct RoomPreset
{
    // The display name; each row sets it from a string literal, so the view stays valid for the
    // life of the program.
    std::string_view name;
    // Fractions become parameter values by multiplying by 100; for example, Classic Room S's
    // roomSize of 0.33 sets its parameter to 33.
    float roomSize, width, decay, diffusion, preDelay, modDepth, modRate;
    // In every row, dampingLoFreq lies below dampingHiFreq (200 and 3000 for the Classic rooms),
    // and dampingLoMult is 0 in the Classic and Bright families.
    float dampingHiMult, dampingLoMult, dampingLoFreq, dampingHiFreq;
    // Hz values for the four cut filters, in the order of the table's column heading. In every
    // row, each high cut lies above its low cut, and eqHiCut lies at or below inHiCut.
    float inHiCut, inLoCut, eqHiCut, eqLoCut;
};

/** The 21 room presets, indexed like the "verbAlgo" choice list: seven families in sizes S, M, L. */
inline constexpr std::array<RoomPreset, 21> RoomPresets { {
    //  name               size  width decay diff  preDly modDp modRt  hiMul loMul loFrq hiFrq  inHi   inLo eqHi   eqLo
    // clang-format off
    { "Classic Room S",   0.33f, 0.65f, 0.8f,  0.6f,  20, 0.3f,  0.15f, 0.6f,  0.0f,  200, 3000, 18000, 40,  17000, 80 },
    { "Classic Room M",   0.45f, 0.65f, 1.2f,  0.65f, 25, 0.35f, 0.18f, 0.6f,  0.0f,  200, 3000, 17500, 40,  16000, 80 },
    { "Classic Room L",   0.6f,  0.65f, 1.8f,  0.7f,  30, 0.4f,  0.2f,  0.6f,  0.0f,  200, 3000, 17000, 40,  15000, 80 },
    { "Bright Room S",    0.3f,  1.0f,  0.7f,  0.75f, 12, 0.4f,  0.22f, 0.45f, 0.0f,  160, 8000, 18000, 80,  16000, 120 },
    { "Bright Room M",    0.4f,  1.0f,  1.1f,  0.75f, 15, 0.45f, 0.25f, 0.45f, 0.0f,  160, 8000, 17500, 80,  15000, 120 },
    { "Bright Room L",    0.52f, 1.0f,  1.75f, 0.75f, 18, 0.5f,  0.28f, 0.45f, 0.0f,  160, 8000, 17000, 80,  14000, 120 },
    { "Dark Room S",      0.3f,  0.3f,  0.9f,  0.55f, 8,  0.25f, 0.12f, 0.8f,  0.5f,  80,  1500, 10000, 60,  6500,  150 },
    { "Dark Room M",      0.42f, 0.3f,  1.35f, 0.55f, 10, 0.3f,  0.15f, 0.8f,  0.5f,  80,  1500, 10000, 60,  6500,  150 },
    { "Dark Room L",      0.55f, 0.3f,  2.0f,  0.55f, 12, 0.35f, 0.18f, 0.8f,  0.5f,  80,  1500, 10000, 60,  6500,  150 },
    { "Clear Chamber S",  0.45f, 0.65f, 1.3f,  0.7f,  16, 0.4f,  0.25f, 0.55f, 0.3f,  200, 4500, 17000, 80,  15500, 120 },
    { "Clear Chamber M",  0.57f, 0.65f, 1.85f, 0.7f,  19, 0.45f, 0.28f, 0.55f, 0.3f,  200, 4500, 16500, 80,  15000, 120 },
    { "Clear Chamber L",  0.7f,  0.65f, 2.6f,  0.7f,  22, 0.5f,  0.3f,  0.55f, 0.3f,  200, 4500, 16000, 80,  14500, 120 },
    { "Dark Chamber S",   0.45f, 0.3f,  1.4f,  0.6f,  14, 0.45f, 0.25f, 0.75f, 0.55f, 90,  1700, 9000,  60,  7000,  150 },
    { "Dark Chamber M",   0.58f, 0.3f,  2.05f, 0.6f,  17, 0.5f,  0.28f, 0.75f, 0.55f, 90,  1700, 9000,  60,  7000,  150 },
    { "Dark Chamber L",   0.7f,  0.3f,  2.8f,  0.6f,  20, 0.55f, 0.3f,  0.75f, 0.55f, 90,  1700, 9000,  60,  7000,  150 },
    { "Dense Room S",     0.4f,  0.65f, 1.0f,  0.9f,  10, 0.6f,  0.3f,  0.55f, 0.25f, 250, 6000, 14000, 80,  10000, 120 },
    { "Dense Room M",     0.52f, 0.65f, 1.45f, 0.9f,  12, 0.65f, 0.33f, 0.55f, 0.25f, 250, 6000, 13500, 80,  9500,  120 },
    { "Dense Room L",     0.65f, 0.65f, 2.0f,  0.9f,  14, 0.7f,  0.35f, 0.55f, 0.25f, 250, 6000, 13000, 80,  9000,  120 },
    { "Vocal Room S",     0.25f, 0.65f, 0.6f,  0.7f,  6,  0.35f, 0.18f, 0.5f,  0.2f,  120, 6500, 14000, 100, 12000, 150 },
    { "Vocal Room M",     0.35f, 0.65f, 0.9f,  0.7f,  8,  0.4f,  0.2f,  0.5f,  0.2f,  120, 6500, 14000, 100, 12000, 150 },
    { "Vocal Room L",     0.45f, 0.65f, 1.2f,  0.7f,  10, 0.45f, 0.22f, 0.5f,  0.2f,  120, 6500, 14000, 100, 12000, 150 },
    // clang-format on
} };
} // namespace auralith
