// The design of a benchmark window: its caption, the client rectangle on the
// screen and the Start button's rectangle in the client area, all in twips
// (1/1440 inch), and their conversion to pixels. Each windowed build's own
// layout lies with the programs (programs/windowed/form_layouts.h).
#pragma once

#include <cmath>        // std::lround
#include <string_view>  // the caption

namespace window {

struct TwipRect {
  int left, top, width, height;
};

struct PixelRect {
  int x, y, width, height;
  bool operator==(const PixelRect&) const = default;
};

struct FormLayout {
  std::string_view caption;
  TwipRect client;  // measured from the screen's top-left corner
  TwipRect button;  // measured from the client area's top-left corner
};

inline constexpr int twips_per_inch = 1440;
inline constexpr double default_dots_per_inch = 96.0;  // 15 twips per pixel

// Twips to pixels and back at a resolution, to the nearest whole unit.
struct TwipScale {
  double dots_per_inch = default_dots_per_inch;

  int to_pixels(int twips) const {
    return static_cast<int>(std::lround(twips * dots_per_inch / twips_per_inch));
  }
  int to_twips(int pixels) const {
    return static_cast<int>(std::lround(pixels * twips_per_inch / dots_per_inch));
  }
  PixelRect to_pixels(const TwipRect& r) const {
    return {to_pixels(r.left), to_pixels(r.top), to_pixels(r.width), to_pixels(r.height)};
  }
};

// The Start button's caption.
inline constexpr std::string_view start_caption = "Start";

}  // namespace window
