/*
 * Reduces a stereo render to a compact fingerprint and keeps fingerprints in a text file with one
 * line per case. fingerprint hashes every sample's bit pattern, measures the RMS of the finite
 * samples and keeps evenly spaced samples. writeReference prints all floating values as
 * hexadecimal floats so that readReference gets back exactly the same numbers.
 */
#include "GoldenReference.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace golden
{
namespace
{
/** FNV-1a over 32-bit words. */
std::uint64_t mix (std::uint64_t hash, std::uint32_t word)
{
    // Feeds the word's four bytes lowest first; each byte is XORed in, then multiplied by the
    // 64-bit FNV prime.
    for (int byte = 0; byte < 4; ++byte)
    {
        hash ^= (word >> (8 * byte)) & 0xffu;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::uint32_t bitsOf (float v)
{
    // -0.0f compares equal to 0.0f and so is rewritten as +0; NaN compares unequal and keeps its
    // own bits in the hash.
    if (v == 0.0f)
        v = 0.0f; // −0 and +0 are the same sound
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}
} // namespace

Fingerprint fingerprint (const Render& render)
{
    Fingerprint f;
    f.frames = render.left.size();
    // The 64-bit FNV-1a offset basis; an empty render keeps this hash.
    f.hash = 0xcbf29ce484222325ULL;
    double sum = 0.0;
    for (std::size_t i = 0; i < render.left.size(); ++i)
    {
        f.hash = mix (f.hash, bitsOf (render.left[i]));
        f.hash = mix (f.hash, bitsOf (render.right[i]));
        // Non-finite samples are left out of the sum but still count in the divisor below.
        for (const float v : { render.left[i], render.right[i] })
            if (std::isfinite (v))
                sum += (double) v * v;
    }
    f.rms = render.left.empty() ? 0.0 : std::sqrt (sum / (2.0 * (double) render.left.size()));
    for (const auto* channel : { &render.left, &render.right })
        for (std::size_t k = 0; k < samplesPerChannel; ++k)
            f.samples.push_back (channel->empty() ? 0.0f : (*channel)[(2 * k + 1) * channel->size() / (2 * samplesPerChannel)]);
    return f;
}

std::map<std::string, Fingerprint> readReference (const std::string& path)
{
    // One line per case: name, frames, hash in hex, RMS, then the kept samples as hexadecimal floats.
    std::map<std::string, Fingerprint> result;
    // A missing file fails the first getline, so the map comes back empty.
    std::ifstream file (path);
    std::string line;
    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string name, hash, rms;
        Fingerprint f;
        fields >> name >> f.frames >> hash >> rms;
        f.hash = std::strtoull (hash.c_str(), nullptr, 16);
        f.rms = std::strtod (rms.c_str(), nullptr);
        std::string value;
        while (fields >> value)
            f.samples.push_back (std::strtof (value.c_str(), nullptr));
        // A repeated name keeps the later line.
        result[name] = f;
    }
    return result;
}

bool writeReference (const std::string& path, const std::map<std::string, Fingerprint>& fingerprints)
{
    std::FILE* file = std::fopen (path.c_str(), "w");
    if (file == nullptr)
        return false;
    std::fprintf (file, "# Golden renders: name, frames, FNV-1a hash of all samples, RMS, %zu samples per channel "
                        "(left, then right).\n# Regenerate with AURALITH_GOLDEN_WRITE=1 golden_tests.\n",
                  samplesPerChannel);
    for (const auto& [name, f] : fingerprints)
    {
        // %a round-trips exactly through strtod and strtof; the hash is zero-padded hex that
        // strtoull reads back in base 16.
        std::fprintf (file, "%s %" PRIu64 " %016" PRIx64 " %a", name.c_str(), f.frames, f.hash, f.rms);
        for (float v : f.samples)
            std::fprintf (file, " %a", (double) v);
        std::fprintf (file, "\n");
    }
    // fclose flushes buffered output, so a late write error also returns false.
    return std::fclose (file) == 0;
}
} // namespace golden
