#include "OctaveBandFilter.h"

#include <algorithm>
#include <cmath>

namespace auralith::render
{
namespace
{
constexpr double pi = 3.14159265358979323846;
// Quality factors of the two sections of a 4th-order Butterworth response.
constexpr double butterworthQ[] = { 0.54119610014619698, 1.3065629648763766 };
// A low-pass corner above this fraction of the sample rate is left out (bilinear warping there
// would bend the band, and the band then simply extends to the Nyquist frequency).
constexpr double highestCornerFraction = 0.45;
} // namespace

double OctaveBandFilter::Biquad::next (double x) noexcept
{
    // Transposed direct form II.
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
}

OctaveBandFilter::Biquad OctaveBandFilter::makeSection (double cornerHz, double q, double sampleRate, bool highPass)
{
    // Bilinear-transform second-order section (audio-EQ cookbook form). High- and low-pass share
    // their poles; their double zero sits at 0 Hz or at the Nyquist frequency.
    const double w = 2.0 * pi * cornerHz / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double c = std::cos (w);
    const double a0 = 1.0 + alpha;
    const double k = highPass ? 1.0 + c : 1.0 - c;
    Biquad s;
    s.b0 = k / 2.0 / a0;
    s.b1 = (highPass ? -k : k) / a0;
    s.b2 = s.b0;
    s.a1 = -2.0 * c / a0;
    s.a2 = (1.0 - alpha) / a0;
    return s;
}

OctaveBandFilter::OctaveBandFilter (double centreHz, double sampleRate)
{
    // The band edges lie half an octave either side of the centre.
    const double lowerEdge = centreHz / std::sqrt (2.0);
    const double upperEdge = centreHz * std::sqrt (2.0);

    for (const double q : butterworthQ)
        stages.push_back (makeSection (lowerEdge, q, sampleRate, true));

    if (upperEdge < highestCornerFraction * sampleRate)
        for (const double q : butterworthQ)
            stages.push_back (makeSection (upperEdge, q, sampleRate, false));
}

void OctaveBandFilter::process (std::vector<double>& signal)
{
    for (auto& stage : stages)
    {
        stage.z1 = stage.z2 = 0.0;
        for (auto& x : signal)
            x = stage.next (x);
    }
}

void OctaveBandFilter::processReversed (std::vector<double>& signal)
{
    std::reverse (signal.begin(), signal.end());
    process (signal);
    std::reverse (signal.begin(), signal.end());
}
} // namespace auralith::render
