#pragma once

#include <JuceHeader.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace auralith::test
{
/** Sets the calling thread's denormal mode for the life of the object and restores the previous one,
    so that no test depends on the mode the tests before it left behind. */
class FloatModeScope
{
public:
    explicit FloatModeScope (bool flushDenormals)
    {
#if defined(__SSE__)
        saved = _mm_getcsr();
#endif
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (flushDenormals);
    }

    ~FloatModeScope()
    {
#if defined(__SSE__)
        _mm_setcsr (saved);
#else
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
#endif
    }

    FloatModeScope (const FloatModeScope&) = delete;
    FloatModeScope& operator= (const FloatModeScope&) = delete;

private:
    unsigned int saved = 0;
};
} // namespace auralith::test
