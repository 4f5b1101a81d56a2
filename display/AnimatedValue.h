#pragma once

#include <algorithm>
#include <cmath>

/**
    A value that moves toward its target once per frame: each step covers the fraction
    2^(-rate x dt) of the remaining distance (dt in seconds), at most `maxStep`, and snaps to the
    target within `tolerance`. The fraction is largest for short frames; after a long pause the
    first step is tiny and the following frames carry the movement.
*/
struct AnimatedValue
{
    double maxStep = 0.2;
    double target = 0.1;
    double tolerance = 1e-5;
    double rate = 0.0;
    double current = 0.0;

    /** One frame of movement; dt is the frame time in seconds. */
    void step (double dtSeconds) noexcept
    {
        const auto distance = target - current;

        if (std::abs (distance) <= tolerance)
        {
            current = target;
            return;
        }

        current += std::clamp (distance * std::exp2 (-rate * dtSeconds), -maxStep, maxStep);
    }

    /** True while the value has not reached its target. */
    bool isMoving() const noexcept { return std::abs (target - current) > tolerance; }
};
