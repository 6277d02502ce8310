#include "fv3/allpass2_f.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3 {

void allpass2_f::setsize(std::int64_t innerLen, std::int64_t outerLen)
{
    if (innerLen < 1 || outerLen < 1) return;
    if (innerLen == inner.size && outerLen == outer.size) {
        inner.clear();
        outer.clear();
        return;
    }
    // Allocate both before touching the element, so a failure leaves it as it was.
    ring freshInner, freshOuter;
    try {
        freshInner.reallocate(innerLen);
        freshOuter.reallocate(outerLen);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "allpass2::setsize(%" PRId64 ",%" PRId64 ") bad_alloc\n", innerLen, outerLen);
        throw;
    }
    inner = std::move(freshInner);
    outer = std::move(freshOuter);
}

void allpass2_f::mute() noexcept
{
    inner.zero();
    outer.zero();
}

} // namespace fv3
