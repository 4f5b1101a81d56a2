#pragma once

/** One stereo frame of two double-precision samples.

    The stereo engine and analyser run on S_Sample, the mono ones on double. Every arithmetic
    operation works on the two lanes independently, so generic DSP code written for double works
    unchanged on S_Sample. Use laneCount / lane() where code must address lanes one by one.
*/
struct S_Sample
{
    double left = 0.0;
    double right = 0.0;

    // clang-format off
    constexpr S_Sample& operator+= (S_Sample o) noexcept { left += o.left; right += o.right; return *this; }
    constexpr S_Sample& operator-= (S_Sample o) noexcept { left -= o.left; right -= o.right; return *this; }
    constexpr S_Sample& operator*= (S_Sample o) noexcept { left *= o.left; right *= o.right; return *this; }
    constexpr S_Sample& operator*= (double g) noexcept { left *= g; right *= g; return *this; }
    // clang-format on

    constexpr bool operator== (S_Sample o) const noexcept { return left == o.left && right == o.right; }
    constexpr bool operator!= (S_Sample o) const noexcept { return ! (*this == o); }
};

// clang-format off
constexpr S_Sample operator+ (S_Sample a, S_Sample b) noexcept { return { a.left + b.left, a.right + b.right }; }
constexpr S_Sample operator- (S_Sample a, S_Sample b) noexcept { return { a.left - b.left, a.right - b.right }; }
constexpr S_Sample operator- (S_Sample a) noexcept { return { -a.left, -a.right }; }
constexpr S_Sample operator* (S_Sample a, S_Sample b) noexcept { return { a.left * b.left, a.right * b.right }; }
constexpr S_Sample operator* (S_Sample a, double g) noexcept { return { a.left * g, a.right * g }; }
constexpr S_Sample operator* (double g, S_Sample a) noexcept { return { a.left * g, a.right * g }; }
// clang-format on

/** Number of lanes of a sample type: 2 for S_Sample, 1 for double. */
template <typename T>
constexpr int laneCount = 1;
template <>
constexpr int laneCount<S_Sample> = 2;

/** Lane i of a sample (0 = left, 1 = right); a double has only lane 0. */
// clang-format off
constexpr double& lane (S_Sample& s, int i) noexcept { return i == 0 ? s.left : s.right; }
constexpr double lane (const S_Sample& s, int i) noexcept { return i == 0 ? s.left : s.right; }
constexpr double& lane (double& s, int) noexcept { return s; }
constexpr double lane (const double& s, int) noexcept { return s; }
// clang-format on

/** A sample with every lane set to v. */
template <typename T>
constexpr T broadcastSample (double v) noexcept;
// clang-format off
template <> constexpr double broadcastSample<double> (double v) noexcept { return v; }
template <> constexpr S_Sample broadcastSample<S_Sample> (double v) noexcept { return { v, v }; }
// clang-format on
