#pragma once

/** Envelope follower state of one channel of the focus ducker. */
struct DuckerChannel
{
    /** Rate the factors are computed for, Hz. */
    float sampleRate = 44100.0f;
    /** One-pole smoothing factor while the level rises. */
    float attackFactor = 0.0f;
    /** One-pole smoothing factor while the level falls. */
    float releaseFactor = 0.0f;
    /** Followed peak level, linear. */
    float envelope = 0.0f;
};
