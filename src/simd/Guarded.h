// Run a recursion without its per-step guard and, only when that went wrong, again with it.
#pragma once

#include "simd/HotLoop.h"

namespace simd
{

/** Runs `unguarded` on a copy of `state` and keeps the copy when `sound` accepts it; otherwise runs
    `guarded` on `state` as it was. Returns whether the unguarded run was kept.

    For recursions whose guard turns a non-finite output into 0 and clears the state: a non-finite
    output makes the state its step writes non-finite, and from there every later output and state,
    so a run that ends with a finite state met no non-finite output and equals the guarded run. The
    callables must write everything they produce (outputs are overwritten by the rerun). */
template <class State, class Unguarded, class Sound, class Guarded>
SIMD_INLINE bool runUnguardedOrRerun (State& state, Unguarded&& unguarded, Sound&& sound, Guarded&& guarded) noexcept
{
    State trial = state;
    unguarded (trial);
    if (sound (trial))
    {
        state = trial;
        return true;
    }
    guarded (state);
    return false;
}

} // namespace simd
