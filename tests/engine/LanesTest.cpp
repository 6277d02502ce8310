// The recursions written once over the sample type and the helpers that run them.
#include "simd/Guarded.h"

#include <gtest/gtest.h>

namespace
{

TEST (GuardedRerun, KeepsASoundRunElseRerunsFromTheStateBefore)
{
    struct Case
    {
        bool sound;
        int expectedState;
        bool expectedKept;
    };
    // The unguarded run adds 10; the guarded one multiplies by 4 what it is given.
    const Case cases[] = { { true, 15, true }, { false, 20, false } };
    for (const auto& c : cases)
    {
        int state = 5;
        int seenByGuarded = -1;
        const bool kept = simd::runUnguardedOrRerun (
            state, [] (int& s) { s += 10; }, [&c] (const int& s) { return c.sound && s == 15; },
            [&seenByGuarded] (int& s) {
                seenByGuarded = s;
                s *= 4;
            });
        EXPECT_EQ (kept, c.expectedKept);
        EXPECT_EQ (state, c.expectedState) << "sound " << c.sound;
        EXPECT_EQ (seenByGuarded, c.sound ? -1 : 5) << "the rerun starts from the state before the first run";
    }
}

} // namespace
