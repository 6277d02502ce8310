#include "fv3/lfo_f.h"

#include "fv3/float4.h"

#include <cmath>

namespace fv3 {

void lfo_f::setFraction(float newFraction) noexcept
{
    fraction = newFraction;
    const auto w = static_cast<float>(6.283185307179586476925286766559 * static_cast<double>(fraction));
    cosW = std::cos(w);
    sinW = std::sin(w);
}

void lfo_f::mute() noexcept
{
    re = 1.0f;
    im = 0.0f;
    counter = 0;
}

void lfo_f::renormalise() noexcept
{
    counter = 0;
    const float length = std::sqrt(re * re + im * im);
    if (length > 0.0f) {
        re /= length;
        im /= length;
    } else {
        re = 1.0f;
        im = 0.0f;
    }
}

void lfo_f::generate(float* out, std::int64_t count) noexcept
{
    while (count > 0) {
        // Steps whose counter does not exceed the period before the increment need no renormalisation.
        const std::int64_t plain = std::min(count, std::max<std::int64_t>(0, period + 1 - counter));
        for (std::int64_t i = 0; i < plain; ++i) {
            out[i] = clampFloat(im, -1.0f, 1.0f);
            rotate();
        }
        counter += plain;
        out += plain;
        count -= plain;
        if (count > 0) {
            *out++ = step();
            --count;
        }
    }
}

void lfo_f::generatePair(lfo_f& a, lfo_f& b, float* outA, float* outB, std::int64_t count) noexcept
{
    if (a.counter != b.counter || a.period != b.period) {
        a.generate(outA, count);
        b.generate(outB, count);
        return;
    }
    while (count > 0) {
        const std::int64_t plain = std::min(count, std::max<std::int64_t>(0, a.period + 1 - a.counter));
        // Lanes 0 and 1: a and b (lanes 2 and 3 repeat them).
        float4 re(a.re, b.re, a.re, b.re), im(a.im, b.im, a.im, b.im);
        const float4 cosW(a.cosW, b.cosW, a.cosW, b.cosW), sinW(a.sinW, b.sinW, a.sinW, b.sinW);
        const float4 lo(-1.0f), hi(1.0f);
        for (std::int64_t i = 0; i < plain; ++i) {
            alignas(16) float s[4];
            float4::min(float4::max(im, lo), hi).store(s);
            outA[i] = s[0];
            outB[i] = s[1];
            const float4 re2 = (re * cosW - sinW * im).flushed();
            im = (re * sinW + cosW * im).flushed();
            re = re2;
        }
        alignas(16) float r[4], m[4];
        re.store(r);
        im.store(m);
        a.re = r[0];
        b.re = r[1];
        a.im = m[0];
        b.im = m[1];
        a.counter += plain;
        b.counter += plain;
        outA += plain;
        outB += plain;
        count -= plain;
        if (count > 0) {
            *outA++ = a.step();
            *outB++ = b.step();
            --count;
        }
    }
}

} // namespace fv3
