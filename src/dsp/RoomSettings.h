#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

/** The reverb settings record: filled from the parameters every block, applied by the reverb
    wrapper when it changed. Compared and copied as raw bytes. */
struct RoomSettings
{
    float earlySend = 1.0f; ///< share of the early reflections fed into the late reverb, 0 … 1
    float earlyLvl = 1.0f; ///< early-reflection output level, 0 … 1
    float lateLvl = 1.0f; ///< late-reverb output level, 0 … 1
    float roomSize = 0.5f; ///< room size, 0 … 1
    float width = 1.0f; ///< stereo width, 0 … 1
    float decay = 1.5f; ///< decay time, seconds
    float diffusion = 0.6f; ///< "diffusion" percent × 0.0095
    float preDelay = 0.0f; ///< pre-delay, milliseconds
    float modRate = 0.2f; ///< modulation rate, Hz
    float modDepth = 0.4f; ///< modulation depth of the late reverb, 0 … 1
    float dampingHiMult = 0.5f; ///< high-band damping amount, 0 … 1 (0 … −20 dB)
    float dampingLoMult = 0.25f; ///< low-band damping amount, 0 … 1 (0 … −10 dB)
    float dampingLoFreq = 200.0f; ///< low damping corner, Hz
    float dampingHiFreq = 6000.0f; ///< high damping corner, Hz
    std::uint32_t version = 0; ///< change counter, advanced whenever a field changes

    /** True when both records hold the same bytes (so a NaN equals the same NaN, and 0 ≠ −0). */
    bool sameBytes (const RoomSettings& other) const noexcept
    {
        return std::memcmp (this, &other, sizeof (RoomSettings)) == 0;
    }
};

static_assert (std::is_trivially_copyable_v<RoomSettings>, "RoomSettings is copied as raw bytes");
static_assert (sizeof (RoomSettings) == 15 * 4, "RoomSettings must have no padding bytes");
