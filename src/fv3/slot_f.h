// Multi-channel sample buffer with 32-byte aligned channels (the late reverb's noise table).
#pragma once

#include <cstdint>

namespace fv3
{

class slot_f
{
public:
    slot_f() = default;
    virtual ~slot_f();
    slot_f (const slot_f&) = delete;
    slot_f& operator= (const slot_f&) = delete;

    /** Releases any previous storage and allocates `channels` zeroed blocks of `size` floats.
        A size or channel count below 1 leaves the slot empty. On allocation failure everything is
        released, a message goes to the standard error stream and std::bad_alloc is raised. */
    void alloc (std::int64_t size, std::int64_t channels);

    /** Zeroes every sample of every channel. */
    void mute() noexcept;

    /** Releases all storage; afterwards all fields are zero or null. */
    void free() noexcept;

    float* L = nullptr; ///< first channel
    float* R = nullptr; ///< second channel; the first one again when there is only one
    std::int64_t size = 0; ///< samples per channel
    std::int64_t channels = 0; ///< number of channels
    float** c = nullptr; ///< one pointer per channel
};

} // namespace fv3
