/*
 * Converts millisecond lengths to sample counts, passed through nextPrime when primeMode is set,
 * and resizes the line while carrying its stored inputs over.
 */
#include "fv3/delayline_f.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <new>

namespace fv3
{

delayline_f::delayline_f() = default;
delayline_f::~delayline_f() = default;

std::int64_t delayline_f::p_ (float ms)
{
    // The product is truncated toward zero, so fractional samples are dropped.
    const std::int64_t n = truncToInt64 (static_cast<double> (ms * sampleRate) * 0.001);
    return primeMode ? nextPrime (n) : n;
}

void delayline_f::setsize (std::int64_t n)
{
    // Sizes below 1 leave the current storage untouched.
    if (n < 1)
        return;
    try
    {
        line.resizeCarrying (n, linearRing::silence::last); // the kept inputs stay the oldest
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "delayline::setsize(%" PRId64 ") bad_alloc\n", n);
        throw;
    }
}

} // namespace fv3
