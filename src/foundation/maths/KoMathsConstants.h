#pragma once

// The float constants the game's maths share, each the float nearest its
// value.
inline constexpr float kPi = 3.14159274f;
inline constexpr float kTwoPi = 6.28318548f;
inline constexpr float kHalfPi = 1.57079637f;
// The float epsilon to six digits: the particle code's threshold for "none".
inline constexpr float kEpsilon = 1.19209e-07f;
