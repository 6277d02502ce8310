// Flush-to-zero for the calling thread while a block is processed.
#pragma once

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace simd
{

/** Sets flush-to-zero and denormals-are-zero on the calling thread for the life of the object and
    restores the previous mode after. The recursions rely on it instead of testing every value they
    carry: a decaying tail then ends in zeros at once rather than in slow subnormal arithmetic, and
    every result equals that of a per-step flush of subnormals but for the sign of a zero. Elsewhere
    than x86 it changes nothing. */
class ScopedFlushToZero
{
public:
    ScopedFlushToZero() noexcept
    {
#if defined(__SSE__) || defined(_M_X64)
        saved = _mm_getcsr();
        constexpr unsigned int flushToZero = 0x8000u, denormalsAreZero = 0x0040u;
        if ((saved & (flushToZero | denormalsAreZero)) != (flushToZero | denormalsAreZero))
            _mm_setcsr (saved | flushToZero | denormalsAreZero);
#endif
    }

    ~ScopedFlushToZero()
    {
#if defined(__SSE__) || defined(_M_X64)
        if (_mm_getcsr() != saved)
            _mm_setcsr (saved);
#endif
    }

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
    unsigned int saved = 0;
};

} // namespace simd
