// How a colour looks to a player with a colour-vision deficiency, and how far apart two
// colours are in luminance, for tests that check the game can be played without telling
// colours apart.
//
// The simulation is Machado, Oliveira and Fernandes (2009) at full severity: a 3x3
// matrix applied to linear RGB. Contrast is the WCAG ratio of relative luminances,
// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter; 3:1 is the usual floor for large shapes.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace testsupport {

enum class Deficiency { Protanopia, Deuteranopia, Tritanopia };
inline constexpr std::array<Deficiency, 3> kDeficiencies{
    Deficiency::Protanopia, Deficiency::Deuteranopia, Deficiency::Tritanopia};

inline const char* Name(Deficiency d) {
  switch (d) {
    case Deficiency::Protanopia: return "protanopia";
    case Deficiency::Deuteranopia: return "deuteranopia";
    case Deficiency::Tritanopia: return "tritanopia";
  }
  return "?";
}

struct Rgb {
  float r, g, b;  // sRGB, 0..1
};

inline float SrgbToLinear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
inline float LinearToSrgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

// Rows of the full-severity matrices, from the paper's table.
inline const std::array<std::array<float, 9>, 3>& MachadoMatrices() {
  static const std::array<std::array<float, 9>, 3> m{{
      {0.152286f, 1.052583f, -0.204868f, 0.114503f, 0.786281f, 0.099216f, -0.003882f,
       -0.048116f, 1.051998f},
      {0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f, 0.047413f, -0.011820f,
       0.042940f, 0.968881f},
      {1.255528f, -0.076749f, -0.178779f, -0.078411f, 0.930809f, 0.147602f, 0.004733f,
       0.691367f, 0.303900f},
  }};
  return m;
}

// The colour as the player sees it, in sRGB.
inline Rgb Simulate(Rgb c, Deficiency d) {
  const auto& m = MachadoMatrices()[static_cast<int>(d)];
  const float r = SrgbToLinear(c.r), g = SrgbToLinear(c.g), b = SrgbToLinear(c.b);
  return {LinearToSrgb(m[0] * r + m[1] * g + m[2] * b),
          LinearToSrgb(m[3] * r + m[4] * g + m[5] * b),
          LinearToSrgb(m[6] * r + m[7] * g + m[8] * b)};
}

inline float RelativeLuminance(Rgb c) {
  return 0.2126f * SrgbToLinear(c.r) + 0.7152f * SrgbToLinear(c.g) +
         0.0722f * SrgbToLinear(c.b);
}

inline float ContrastRatio(Rgb a, Rgb b) {
  float la = RelativeLuminance(a), lb = RelativeLuminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05f) / (lb + 0.05f);
}

}  // namespace testsupport
