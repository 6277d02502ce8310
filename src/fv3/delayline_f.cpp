#include "fv3/delayline_f.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <new>

namespace fv3
{

delayline_f::delayline_f() = default;
delayline_f::~delayline_f() = default;

void delayline_f::mute()
{
    if (size > 0)
        std::fill (cursor - size, cursor, 0.0f); // the history: everything later reads
}

std::int64_t delayline_f::p_ (float ms)
{
    const std::int64_t n = truncToInt64 (static_cast<double> (ms * sampleRate) * 0.001);
    return primeMode ? nextPrime (n) : n;
}

void delayline_f::setsize (std::int64_t n)
{
    if (n < 1)
        return;
    // The same size keeps every sample where it is: nothing to re-allocate.
    if (n == size && buffer)
        return;
    std::unique_ptr<float[]> fresh;
    try
    {
        if (n > std::numeric_limits<std::int64_t>::max() / 8 - slack)
            throw std::bad_alloc();
        fresh = newSamples (n + slack);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "delayline::setsize(%" PRId64 ") bad_alloc\n", n);
        throw;
    }
    // The most recent inputs are read at tap 0, 1, …: a grown line reads the kept ones after n − kept
    // silent samples (as if they had been input after them), a shrunk one keeps the n most recent.
    const std::int64_t kept = std::min (size, n);
    float* const history = fresh.get(); // the new line's inputs, oldest first; tap d reads history[n − 1 − d]
    for (std::int64_t k = 0; k < kept; ++k)
        history[kept - 1 - k] = cursor[-1 - k];
    buffer = std::move (fresh);
    size = n;
    cursor = history + n;
}

} // namespace fv3
