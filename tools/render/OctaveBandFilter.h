#pragma once

#include <array>
#include <vector>

namespace auralith::render
{
/** Centre frequencies of the octave bands the room report measures, in hertz. */
inline constexpr std::array<double, 7> octaveBandCentres { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

/** An octave band-pass: a 4th-order Butterworth high-pass at centre / sqrt 2 followed by a
    4th-order Butterworth low-pass at centre * sqrt 2, in double precision. The low-pass is left
    out when its corner would lie too close to the Nyquist frequency. */
class OctaveBandFilter
{
public:
    OctaveBandFilter (double centreHz, double sampleRate);

    /** Filters `signal` in place, starting from a cleared state. */
    void process (std::vector<double>& signal);

    /** Filters `signal` in place backwards in time, so the filter's own ringing lands before the
        response instead of lengthening its decay (the usual way to band-filter short decays). */
    void processReversed (std::vector<double>& signal);

private:
    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double next (double x) noexcept;
    };

    /** A Butterworth section of quality `q`: high-pass or low-pass at `cornerHz`. */
    static Biquad makeSection (double cornerHz, double q, double sampleRate, bool highPass);

    std::vector<Biquad> stages;
};
} // namespace auralith::render
