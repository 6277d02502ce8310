#include "fv3/allpass3_f.h"

#include "simd/float4.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3
{

SIMD_HOT_LOOP void allpass3_f::processBlock (float* x, modpoints p, std::int64_t count, float* written1, float* written2,
                                             float* written3) noexcept
{
    // Past 2 · modSize the buffer1 reads need no wrapping (see allpassm_f::processBlock); runs there, up to
    // the next wrap of any index, need no index tests.
    const std::int64_t wrapFree = 2 * modSize + 1;
    // Groups of four need every read at least four samples old.
    const bool vectors = line1.size - 2 * modSize >= 4 && line2.size >= 4 && line3.size >= 4;
    const allpass3Gains<float> scalar = gains<float>();
    const allpass3Gains<float4> g = gains<float4>();
    for (std::int64_t done = 0; done < count;)
    {
        std::int64_t run = std::min ({ count - done, line1.size - readIndex1, line1.size - line1.index,
                                       line2.size - line2.index, line3.size - line3.index });
        if (readIndex1 < wrapFree)
        {
            run = std::min (run, wrapFree - readIndex1);
            for (std::int64_t i = done; i < done + run; ++i)
                x[i] = step (x[i], p[i], scalar, written1[i], written2[i], written3[i]);
        }
        else
        {
            const float* const read = line1.buffer.get() + readIndex1 - done;
            float* const s1 = line1.buffer.get() + line1.index - done;
            float* const s2 = line2.buffer.get() + line2.index - done;
            float* const s3 = line3.buffer.get() + line3.index - done;
            std::int64_t i = done;
            if (vectors)
            {
                // Four samples at a time: within a group no read meets a value the group writes.
                for (; i + 4 <= done + run; i += 4)
                {
                    const float4 a = float4::interleaveLow (float4::load2 (read + i - p[i].whole - 1),
                                                            float4::load2 (read + i + 1 - p[i + 1].whole - 1));
                    const float4 b = float4::interleaveLow (float4::load2 (read + i + 2 - p[i + 2].whole - 1),
                                                            float4::load2 (read + i + 3 - p[i + 3].whole - 1));
                    float4 w3, w2, w1;
                    const float4 out = allpass3Step (float4::load (x + i), float4::load (s3 + i), float4::load (s2 + i),
                                                     float4::lowHalves (a, b), float4::highHalves (a, b),
                                                     float4::load (p.frac + i), float4::load (p.rest + i), g, w3, w2, w1);
                    w3.store (s3 + i);
                    w3.store (written3 + i);
                    w2.store (s2 + i);
                    w2.store (written2 + i);
                    w1.store (s1 + i);
                    w1.store (written1 + i);
                    out.store (x + i);
                }
            }
            for (; i < done + run; ++i)
            {
                const float* const r = read + i - p[i].whole;
                float w3, w2, w1;
                x[i] = allpass3Step (x[i], s3[i], s2[i], r[-1], r[0], p[i].frac, p[i].rest, scalar, w3, w2, w1);
                s3[i] = written3[i] = w3;
                s2[i] = written2[i] = w2;
                s1[i] = written1[i] = w1;
            }
            readIndex1 = readIndex1 + run < line1.size ? readIndex1 + run : readIndex1 + run - line1.size;
            line1.advance (run);
            line2.advance (run);
            line3.advance (run);
        }
        done += run;
    }
}

void allpass3_f::setsize (std::int64_t n1, std::int64_t mod, std::int64_t n2, std::int64_t n3)
{
    if (n1 < 1 || n2 < 1 || n3 < 1)
        return;
    mod = std::clamp<std::int64_t> (mod, 0, n1);
    if (n1 + mod == line1.size && n2 == line2.size && n3 == line3.size)
    {
        line1.clear();
        line2.clear();
        line3.clear();
    }
    else
    {
        // Allocate all three before touching the element, so a failure leaves it as it was.
        ring fresh1, fresh2, fresh3;
        try
        {
            fresh1.reallocate (n1 + mod);
            fresh2.reallocate (n2);
            fresh3.reallocate (n3);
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
    readIndex1 = readStart();
}

void allpass3_f::mute() noexcept
{
    line1.clear();
    line2.zero();
    line3.zero();
    readIndex1 = readStart();
}

} // namespace fv3
