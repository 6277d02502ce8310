// The fixed renders of the golden test: a test signal through the engines and the processor.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace golden
{
/** A stereo render, channel by channel. */
struct Render
{
    std::vector<float> left, right;
};

/** One golden case: a name, how far its output may stray from the reference (0: bit-exact) and how to
    render it. */
struct Case
{
    std::string name;
    float tolerance;
    std::function<Render()> render;
};

/** Every golden case, in a fixed order. */
const std::vector<Case>& cases();
} // namespace golden
