// Early reflections: per side a sparse FIR of taps from a reflection table, pre-delayed, cross-fed
// with the decorrelated other side, allpass-shaped, band-limited and added to the dry input.
#pragma once

#include "fv3/delay_f.h"
#include "fv3/delayline_f.h"
#include "fv3/filters.h"
#include "fv3/revbase_f.h"

#include <vector>

namespace fv3
{

class earlyref_f : public revbase_f
{
public:
    earlyref_f();
    ~earlyref_f() override;

    /** Re-applies the pre-delay, sizes the cross delays (0.2 ms), designs the allpasses and reloads
        the selected reflection table scaled by rate × room size; clears all reflection state. */
    void setFsFactors() override;
    /** Clears the mix delays, tap lines, cross delays and allpass histories (the output filters keep theirs). */
    void mute() override;
    /** mute() and the output filters. */
    void clearAll() override;

    /** Loads taps: delays in seconds (scaled by getTotalFactorFs()), linear gains; sizes the tap lines
        and mutes. Counts below 1 are ignored. */
    virtual void loadReflection (const float* delayL, const float* gainL, const float* delayR, const float* gainR,
                                 std::int64_t countL, std::int64_t countR);

    /** Selects a reflection table (0, 1, 2, 11 … 22; any other index selects 0) and reloads it. */
    void setReflection (std::int64_t index);
    std::int64_t getReflection() const noexcept { return reflectionpreset; }

protected:
    void processSamples (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept override;

    /** Samples per pass: the signals of a pass are formed stage by stage over it. */
    static constexpr std::int64_t passSize = 256;

    /** sums[j] = the taps of one side added in table order for the j-th of the last n inputs written into
        the line (in the order written). */
    static void sumTaps (const delayline_f& line, const std::vector<float>& gain, const std::vector<std::int64_t>& offset,
                         std::int64_t n, float* sums) noexcept;

    /** The allpasses and output filters of both sides over a pass of n samples (see processSamples). */
    void runFilters (std::int64_t n, float* outL, float* outR) noexcept;

    delayline_f tapLineL, tapLineR;
    delay_f crossDelayR, crossDelayL;
    biquad_f crossAllpassL, mixAllpassL, crossAllpassR, mixAllpassR;
    firstorder_f lowpassL, lowpassR, highpassL, highpassR;
    std::int64_t reflectionpreset = 0;
    std::int64_t tapCountL = 18, tapCountR = 18;
    std::int64_t crossdelay = 14;
    float crossallpassfreq = 750.0f, crossallpassbandwidth = 4.0f;
    float mixallpassfreq = 150.0f, mixallpassbandwidth = 4.0f;
    float lowpassfreq = 20000.0f, highpassfreq = 4.0f;
    std::vector<float> gainL, gainR; // tap gains
    std::vector<float> delayL, delayR; // tap delays in samples (fractional)
    std::vector<std::int64_t> tapOffsetL, tapOffsetR; // the delays truncated, as read

    // Per-pass signals, left and right.
    float inputL[passSize] = {}, inputR[passSize] = {}; // the input, non-finite values silenced
    float dryOutL[passSize] = {}, dryOutR[passSize] = {}; // dryr · the dry delays' output
    float wetInL[passSize] = {}, wetInR[passSize] = {}; // the tap sums after the pre-delays
    float crossInL[passSize] = {}, crossInR[passSize] = {}; // the cross delays' outputs
    float crossPairs[2 * passSize] = {}, ownWetPairs[2 * passSize] = {}; // left and right interleaved
    float lowPairs[2 * passSize] = {}; // the low-passes' outputs
};

} // namespace fv3
