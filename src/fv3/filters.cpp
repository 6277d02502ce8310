#include "fv3/filters.h"

#include <algorithm>
#include <cmath>

namespace fv3
{

namespace
{

constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float piFloat = 3.14159265358979323846f;

/** The shared quantities of the Audio EQ Cookbook designs in bandwidth form: w0 = 2π·f/rate computed in
    double and rounded to float; its sine and cosine in float; alpha = sin w0 · sinh(ln 2 / 2 · bw · w0 / sin w0)
    in double (its limit 0 at w0 = 0); k = 1 / (1 + alpha) rounded to float. */
struct cookbook
{
    cookbook (float freq, float bw, float rate)
    {
        const auto w0 = static_cast<float> (twoPi * static_cast<double> (freq) / static_cast<double> (rate));
        const float sinW0 = std::sin (w0);
        c = std::cos (w0);
        alpha = sinW0 == 0.0f ? 0.0 : static_cast<double> (sinW0) * std::sinh (std::log (2.0) / 2.0 * bw * w0 / sinW0);
        k = static_cast<float> (1.0 / (1.0 + alpha));
    }
    double c; // cos w0 (a float value)
    double alpha;
    double k; // a float value
};

/** tan(π · freq / rate) with π and the product in float. */
float bilinearWarp (float freq, float rate)
{
    return std::tan (piFloat * freq / rate);
}

} // namespace

void biquad_f::setCoefficients (double nb0, double nb1, double nb2, double na1, double na2) noexcept
{
    const float c[5] = { static_cast<float> (nb0), static_cast<float> (nb1), static_cast<float> (nb2),
                         static_cast<float> (na1), static_cast<float> (na2) };
    for (float v : c)
        if (! std::isfinite (v))
        {
            b0 = 1.0f;
            b1 = b2 = a1 = a2 = 0.0f;
            return;
        }
    b0 = c[0];
    b1 = c[1];
    b2 = c[2];
    a1 = c[3];
    a2 = c[4];
}

void biquad_f::setLPF_RBJ (float freq, float bw, float rate) noexcept
{
    const cookbook d (freq, bw, rate);
    setCoefficients ((1.0 - d.c) / 2.0 * d.k, (1.0 - d.c) * d.k, (1.0 - d.c) / 2.0 * d.k, -2.0 * d.c * d.k,
                     (1.0 - d.alpha) * d.k);
}

double biquad_f::peakLPF_RBJ (float freq, float bw, float rate) noexcept
{
    // The design is the bilinear image of the analogue low-pass 1 / (s² + s / Q + 1) with
    // Q = sin w0 / (2 α). The bilinear map only warps frequency, so the largest gain is the analogue one:
    // 1 (at DC) up to Q² = 1/2, and Q / √(1 − 1 / (4 Q²)) at the resonance above. A design without a
    // finite result is stored as a pass-through (gain 1).
    const cookbook d (freq, bw, rate);
    if (! (d.alpha > 0.0))
        return 1.0;
    const double q = std::sqrt (std::max (0.0, 1.0 - d.c * d.c)) / (2.0 * d.alpha);
    return q * q > 0.5 ? q / std::sqrt (1.0 - 1.0 / (4.0 * q * q)) : 1.0;
}

void biquad_f::setAPF_RBJ (float freq, float bw, float rate) noexcept
{
    const cookbook d (freq, bw, rate);
    setCoefficients ((1.0 - d.alpha) * d.k, -2.0 * d.c * d.k, (1.0 + d.alpha) * d.k, -2.0 * d.c * d.k,
                     (1.0 - d.alpha) * d.k);
}

void firstorder_f::setLPF (float freq, float rate) noexcept
{
    const float t = bilinearWarp (freq, rate);
    a = (1.0f - t) / (1.0f + t);
    b0 = b1 = t / (1.0f + t);
}

void firstorder_f::setHPF (float freq, float rate) noexcept
{
    const float t = bilinearWarp (freq, rate);
    a = (1.0f - t) / (1.0f + t);
    b0 = 1.0f / (1.0f + t);
    b1 = -1.0f / (1.0f + t);
}

void dcblock_f::setCutoff (float freq, float rate) noexcept
{
    const double w = twoPi * static_cast<double> (freq / rate);
    const double sqrt3 = std::sqrt (3.0);
    r = static_cast<float> ((sqrt3 - 2.0 * std::sin (w)) / (std::sin (w) + sqrt3 * std::cos (w)));
}

} // namespace fv3
