/*
 * Holds the early-reflection tap tables that findReflection returns by index: one fixed 18-tap
 * stereo table and fourteen tables computed at compile time. makeTable fills each synthetic record
 * side by side through fillSide, which takes per-tap jitter from tapJitter. syntheticViews turns
 * each record into a reflection of pointers into that static data, so a returned pointer stays
 * valid for the whole program and a lookup never allocates.
 */
#include "fv3/reflections.h"

#include <array>
#include <utility>

namespace fv3
{

namespace
{

// Table 0: the room the plug-in uses.
// clang-format off
constexpr float preset0_delayL[] = {0.0043f, 0.0215f, 0.0225f, 0.0268f, 0.027f,  0.0298f, 0.0458f, 0.0485f, 0.0572f,
                                    0.0587f, 0.0595f, 0.0612f, 0.0707f, 0.0708f, 0.0726f, 0.0741f, 0.0753f, 0.0797f};
constexpr float preset0_gainL[] = {0.841f, 0.504f, 0.491f, 0.379f, 0.38f,  0.346f, 0.289f, 0.272f, 0.192f,
                                   0.193f, 0.217f, 0.181f, 0.18f,  0.181f, 0.176f, 0.142f, 0.167f, 0.134f};
constexpr float preset0_delayR[] = {0.0053f, 0.0225f, 0.0235f, 0.0278f, 0.029f,  0.0288f, 0.0468f, 0.0475f, 0.0582f,
                                    0.0577f, 0.0575f, 0.0622f, 0.0697f, 0.0718f, 0.0736f, 0.0751f, 0.0763f, 0.0817f};
constexpr float preset0_gainR[] = {0.842f, 0.506f, 0.489f, 0.382f, 0.3f,   0.346f, 0.29f,  0.271f, 0.193f,
                                   // clang-format on
                                   0.192f, 0.217f, 0.195f, 0.192f, 0.166f, 0.186f, 0.131f, 0.168f, 0.133f };

// The other tables are small synthetic rooms, made deterministically at compile time: taps spread
// between 1.4 ms and 42 ms (denser early on), gains falling from 1.36 to about 0.12 with the tap time,
// some of them inverted (never below −1.16).
constexpr int maxTaps = 13;
constexpr float shortestDelay = 0.0014f;
constexpr float longestDelay = 0.042f;
constexpr float loudestGain = 1.36f;
constexpr float softestGain = 0.12f;
constexpr float deepestInvertedGain = 1.16f;

// Fixed-capacity storage: only the first countL or countR entries of a side are filled and the
// rest stay zero, so a count must not exceed maxTaps.
struct synthetic
{
    std::array<float, maxTaps> delayL {}, gainL {}, delayR {}, gainR {};
    int countL = 0, countR = 0;
};

/** A reproducible pseudo-random value in [0, 1) for one tap of one table side. */
constexpr float tapJitter (int table, int side, int tap)
{
    // Mixes table, side and tap into one word and scrambles it with shift-xor-multiply rounds.
    // Unsigned overflow wraps, so this stays a valid constant expression. The low 16 bits over
    // 65536 give 0 up to 65535/65536.
    std::uint32_t h = static_cast<std::uint32_t> (table) * 2654435761u ^ static_cast<std::uint32_t> (side) * 40503u ^ static_cast<std::uint32_t> (tap) * 2246822519u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    h *= 3266489917u;
    h ^= h >> 16;
    return static_cast<float> (h & 0xffffu) / 65536.0f;
}

constexpr void fillSide (std::array<float, maxTaps>& delay, std::array<float, maxTaps>& gain, int table, int side, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Tap i lies at a jittered point in the i-th of count slices, with u in [(i + 0.25)/count,
        // (i + 0.75)/count). For example, count 4, tap 0 and jitter 0 give u 0.0625, a delay of
        // about 0.00156 s and a magnitude of 0.12 + 1.24 × 0.879 ≈ 1.21.
        const float u = (static_cast<float> (i) + 0.25f + 0.5f * tapJitter (table, side, i)) / static_cast<float> (count);
        delay[i] = shortestDelay + (longestDelay - shortestDelay) * u * u;
        const float magnitude = softestGain + (loudestGain - softestGain) * (1.0f - u) * (1.0f - u);
        // Side + 2 gives the sign choice a hash stream separate from the delay jitter. Tap 0
        // always stays positive.
        const bool inverted = i > 0 && tapJitter (table, side + 2, i) < 0.4f;
        // An inverted tap is limited to 1.16, so a magnitude of 1.21 becomes −1.16.
        gain[i] = inverted ? -(magnitude < deepestInvertedGain ? magnitude : deepestInvertedGain) : magnitude;
    }
}

constexpr synthetic makeTable (int table, int countL, int countR)
{
    synthetic t;
    t.countL = countL;
    t.countR = countR;
    fillSide (t.delayL, t.gainL, table, 0, countL);
    fillSide (t.delayR, t.gainR, table, 1, countR);
    return t;
}

struct tableEntry
{
    std::int64_t index;
    synthetic data;
};

// Indices 3 to 10 have no entry, so they give nullptr. Each table's seed equals its index, so the
// jitter differs from table to table.
constexpr tableEntry syntheticTables[] = {
    // clang-format off
    {1, makeTable(1, 6, 6)},      {2, makeTable(2, 4, 4)},      {11, makeTable(11, 11, 11)},
    {12, makeTable(12, 12, 12)},  {13, makeTable(13, 10, 12)},  {14, makeTable(14, 11, 13)},
    {15, makeTable(15, 11, 10)},  {16, makeTable(16, 12, 11)},  {17, makeTable(17, 11, 11)},
    {18, makeTable(18, 11, 13)},  {19, makeTable(19, 10, 11)},  {20, makeTable(20, 12, 11)},
    {21, makeTable(21, 11, 11)},  {22, makeTable(22, 10, 10)},
    // clang-format on
};

constexpr std::size_t syntheticCount = sizeof (syntheticTables) / sizeof (syntheticTables[0]);

constexpr reflection viewOf (const synthetic& t)
{
    return { t.delayL.data(), t.gainL.data(), t.delayR.data(), t.gainR.data(), t.countL, t.countR };
}

constexpr reflection table0 { preset0_delayL, preset0_gainL, preset0_delayR, preset0_gainR, 18, 18 };

template <std::size_t... I>
constexpr std::array<reflection, syntheticCount> viewsOf (std::index_sequence<I...>)
{
    return { viewOf (syntheticTables[I].data)... };
}

constexpr std::array<reflection, syntheticCount> syntheticViews = viewsOf (std::make_index_sequence<syntheticCount> {});

} // namespace

// 0 is tested first. Any other index is found by a linear scan, and an index with no entry,
// negative ones included, gives nullptr.
const reflection* findReflection (std::int64_t index) noexcept
{
    if (index == 0)
        return &table0;
    for (std::size_t i = 0; i < syntheticCount; ++i)
        if (syntheticTables[i].index == index)
            return &syntheticViews[i];
    return nullptr;
}

} // namespace fv3
