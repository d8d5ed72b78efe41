// What Form1 draws on: a surface that draws one text with its top-left corner
// at a pixel position in the window's font. The X window is one; tests use a
// surface that records the calls.
#pragma once

#include <string_view>  // the text drawn

namespace window {

class TextSurface {
 public:
  virtual ~TextSurface() = default;
  // Draws text with its left edge at x and its top at y (client-area pixels),
  // in the window's font and text colour, without filling the background.
  virtual void draw_text(int x, int y, std::string_view text) = 0;
  // The height of one line of the window's font: ascent + descent, in pixels.
  virtual int line_height() const = 0;
  // The resolution that twips are converted at.
  virtual double dots_per_inch() const = 0;
};

}  // namespace window
