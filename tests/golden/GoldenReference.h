// Compact fingerprints of golden renders and the reference file that holds them.
#pragma once

#include "GoldenRenders.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace golden
{
/** What is kept of a render: its length, a hash of every sample, its RMS level and a few evenly spaced
    samples. */
struct Fingerprint
{
    std::uint64_t frames = 0;
    std::uint64_t hash = 0;
    double rms = 0.0; // over both channels; non-finite samples count as 0
    std::vector<float> samples; // left then right, samplesPerChannel each
};

/** Samples kept per channel. */
inline constexpr std::size_t samplesPerChannel = 64;

/** The fingerprint of a render. The hash covers the bit pattern of every sample (−0 counts as 0). */
Fingerprint fingerprint (const Render& render);

/** Reads the reference file: fingerprints by case name. A missing or unreadable file gives an empty map. */
std::map<std::string, Fingerprint> readReference (const std::string& path);

/** Writes the reference file; returns false when it cannot be written. */
bool writeReference (const std::string& path, const std::map<std::string, Fingerprint>& fingerprints);
} // namespace golden
