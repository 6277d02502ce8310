// Reflection tables of the early-reflection engine: tap times in seconds and linear gains per side.
#pragma once

#include <cstdint>

namespace fv3
{

/** One reflection table: countL taps on the left, countR on the right. */
struct reflection
{
    const float* delayL;
    const float* gainL;
    const float* delayR;
    const float* gainR;
    std::int64_t countL;
    std::int64_t countR;
};

/** The table with the given index (0, 1, 2 or 11 … 22), or nullptr for an index without a table. */
const reflection* findReflection (std::int64_t index) noexcept;

} // namespace fv3
