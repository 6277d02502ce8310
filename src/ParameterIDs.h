#pragma once

// The parameters' string IDs: the keys of host automation and of the saved state.
namespace auralith::ParamIDs
{
inline constexpr const char* verbAlgo = "verbAlgo";
inline constexpr const char* focusStrength = "focusStrength";
inline constexpr const char* focusRecovery = "focusRecovery";
// clang-format off
inline constexpr const char* preDelay      = "preDelay";
inline constexpr const char* decay         = "decay";
inline constexpr const char* diffusion     = "diffusion";
inline constexpr const char* colorAir      = "colorAir";
inline constexpr const char* colorWarmth   = "colorWarmth";
inline constexpr const char* roomSize      = "roomSize";
inline constexpr const char* width         = "width";
// clang-format on
inline constexpr const char* dampingHiFreq = "dampingHiFreq";
inline constexpr const char* dampingHiMult = "dampingHiMult";
inline constexpr const char* dampingLoFreq = "dampingLoFreq";
inline constexpr const char* dampingLoMult = "dampingLoMult";
// clang-format off
inline constexpr const char* modRate       = "modRate";
inline constexpr const char* modDepth      = "modDepth";
inline constexpr const char* eqHiCut       = "eqHiCut";
inline constexpr const char* eqLoCut       = "eqLoCut";
inline constexpr const char* earlySend     = "earlySend";
inline constexpr const char* earlyLvl      = "earlyLvl";
inline constexpr const char* lateLvl       = "lateLvl";
inline constexpr const char* inHiCut       = "inHiCut";
inline constexpr const char* inLoCut       = "inLoCut";
inline constexpr const char* inputGain     = "inputGain";
inline constexpr const char* mix           = "mix";
inline constexpr const char* outputGain    = "outputGain";
inline constexpr const char* pageNum       = "pageNum";
// clang-format on
} // namespace auralith::ParamIDs
