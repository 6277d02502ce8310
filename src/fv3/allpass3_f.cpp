#include "fv3/allpass3_f.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3 {

void allpass3_f::setsize(std::int64_t n1, std::int64_t mod, std::int64_t n2, std::int64_t n3)
{
    if (n1 < 1 || n2 < 1 || n3 < 1) return;
    mod = std::clamp<std::int64_t>(mod, 0, n1);
    if (n1 + mod == line1.size && n2 == line2.size && n3 == line3.size) {
        line1.clear();
        line2.clear();
        line3.clear();
    } else {
        // Allocate all three before touching the element, so a failure leaves it as it was.
        ring fresh1, fresh2, fresh3;
        try {
            fresh1.reallocate(n1 + mod);
            fresh2.reallocate(n2);
            fresh3.reallocate(n3);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "allpass3::setsize(%" PRId64 ",%" PRId64 ",%" PRId64 ") bad_alloc\n", n1, n2, n3);
            throw;
        }
        line1 = std::move(fresh1);
        line2 = std::move(fresh2);
        line3 = std::move(fresh3);
    }
    modSize = mod;
    depth = static_cast<float>(mod);
    readIndex1 = readStart();
}

void allpass3_f::mute() noexcept
{
    line1.clear();
    line2.zero();
    line3.zero();
    readIndex1 = readStart();
}

} // namespace fv3
