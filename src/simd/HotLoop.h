// Which code the four-lane type and the hot loops compile to.
#pragma once

// SIMD_FLOAT4_SSE2=0 on the command line selects the plain path on x86-64 too (to test it).
#ifndef SIMD_FLOAT4_SSE2
#if defined(__SSE2__) || defined(_M_X64)
#define SIMD_FLOAT4_SSE2 1
#else
#define SIMD_FLOAT4_SSE2 0
#endif
#endif

// SIMD_HOT_LOOP, put on the definition of a function (not on its declaration), compiles its loops
// twice, for the x86-64 baseline and for AVX2, and the loader picks the one the processor can run. AVX2
// brings three-operand instructions and no FMA, so both versions round every lane exactly alike. GCC
// only: clang 14 calls such a function wrongly from other translation units. SIMD_NO_CLONES=1 (the
// CMake option AURALITH_AVX2_CLONES=OFF) keeps the baseline version only.
#ifndef SIMD_NO_CLONES
#define SIMD_NO_CLONES 0
#endif
#if SIMD_FLOAT4_SSE2 && defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && ! defined(__clang__) && ! SIMD_NO_CLONES
#define SIMD_HOT_LOOP __attribute__ ((target_clones ("avx2", "default")))
#else
#define SIMD_HOT_LOOP
#endif

// SIMD_INLINE makes a small helper that runs hot loops part of its caller, so that the caller's AVX2
// version covers the helper's loops too (a helper left out of line runs the baseline version only).
// SIMD_INLINE_LAMBDA does the same for a lambda; it goes after the parameter list (the lambda then
// cannot be declared noexcept).
#if defined(__GNUC__)
#define SIMD_INLINE inline __attribute__ ((always_inline))
#define SIMD_INLINE_LAMBDA __attribute__ ((always_inline))
#else
#define SIMD_INLINE inline
#define SIMD_INLINE_LAMBDA
#endif

#include <utility>

namespace simd
{
/** f (std::integral_constant<int, j>()) for each j of the sequence, in order: a loop over a few
    indices that the callee takes as constants (an element of a tuple, a constant lane). */
template <class F, int... j>
SIMD_INLINE void forEachIndex (F& f, std::integer_sequence<int, j...>) noexcept
{
    (f (std::integral_constant<int, j>()), ...);
}
} // namespace simd
