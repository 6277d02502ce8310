#include "fv3/allpass3_f.h"

#include "simd/float4.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3
{

SIMD_HOT_LOOP void allpass3_f::processBlock (const float* x, float* out, modpoints p, std::int64_t count) noexcept
{
    // Four samples at a time where every read is at least four samples old and buffer1's older sample
    // never wraps to the newest (a depth of at least one sample keeps the whole offset below 2 · modSize),
    // so that a group's reads meet none of its writes and buffer1 is read as a plain array.
    const bool vectors = line1.size - 2 * modSize >= 4 && modSize >= 1 && line2.size >= 4 && line3.size >= 4;
    const allpass3Gains<float> scalar = gains<float>();
    const allpass3Gains<float4> g = gains<float4>();
    for (std::int64_t done = 0; done < count;)
    {
        const std::int64_t n = std::min (count - done, linearRing::slack);
        reserve (n);
        const float* const from = x + done;
        float* const y = out + done;
        const modpoints q = p + done;
        std::int64_t i = 0;
        if (vectors)
        {
            // read[j − whole] is the newer sample of sample j, read[j − whole − 1] the older one.
            const float* const read = line1.cursor - newerAge (0);
            const float* const b2 = line2.cursor - line2.size;
            const float* const b3 = line3.cursor - line3.size;
            float* const s1 = line1.cursor;
            float* const s2 = line2.cursor;
            float* const s3 = line3.cursor;
            for (; i + 4 <= n; i += 4)
            {
                const float4 a = float4::interleaveLow (float4::load2 (read + i - q[i].whole - 1),
                                                        float4::load2 (read + i + 1 - q[i + 1].whole - 1));
                const float4 b = float4::interleaveLow (float4::load2 (read + i + 2 - q[i + 2].whole - 1),
                                                        float4::load2 (read + i + 3 - q[i + 3].whole - 1));
                float4 w3, w2, w1;
                const float4 result = allpass3Step (float4::load (from + i), float4::load (b3 + i), float4::load (b2 + i),
                                                    float4::lowHalves (a, b), float4::highHalves (a, b), float4::load (q.frac + i),
                                                    float4::load (q.rest + i), g, w3, w2, w1);
                w3.store (s3 + i);
                w2.store (s2 + i);
                w1.store (s1 + i);
                result.store (y + i);
            }
        }
        for (; i < n; ++i)
            y[i] = step (from[i], q[i], scalar, i);
        advance (n);
        done += n;
    }
}

void allpass3_f::setsize (std::int64_t n1, std::int64_t mod, std::int64_t n2, std::int64_t n3)
{
    if (n1 < 1 || n2 < 1 || n3 < 1)
        return;
    mod = std::clamp<std::int64_t> (mod, 0, n1);
    if (n1 + mod == line1.size && n2 == line2.size && n3 == line3.size)
    {
        mute();
    }
    else
    {
        // Allocate all three before touching the element, so a failure leaves it as it was.
        linearRing fresh1, fresh2, fresh3;
        try
        {
            fresh1.allocate (n1 + mod);
            fresh2.allocate (n2);
            fresh3.allocate (n3);
        }
        catch (const std::bad_alloc&)
        {
            std::fprintf (stderr, "allpass3::setsize(%" PRId64 ",%" PRId64 ",%" PRId64 ") bad_alloc\n", n1, n2, n3);
            throw;
        }
        line1 = std::move (fresh1);
        line2 = std::move (fresh2);
        line3 = std::move (fresh3);
    }
    modSize = mod;
    depth = static_cast<float> (mod);
}

void allpass3_f::mute() noexcept
{
    line1.clear();
    line2.clear();
    line3.clear();
}

} // namespace fv3
