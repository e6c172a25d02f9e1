#pragma once

// How far a frame drawn by the OpenGL back end may lie from the software
// reference: the largest per-channel difference a pixel may show, and the
// share of pixels that must stay within it. Differences come from the
// texture unit's bilinear weights and the fixed-function blend rounding to
// nearest where the reference shifts down.
namespace vantrel::test {

inline constexpr int kRendererTolerance = 3;
inline constexpr double kRendererRequiredShare = 0.99;

}  // namespace vantrel::test
