/*
 * Keeps the print position in twips and converts it to pixels only for drawing.
 */
#include "window/form1.h"

namespace window {

Form1::Form1(TextSurface& surface) : surface_(surface), scale_{surface.dots_per_inch()} {}

void Form1::print_line(std::string_view text) {
  surface_.draw_text(scale_.to_pixels(position_.x), scale_.to_pixels(position_.y), text);
  position_.x = 0;
  // At 96 dpi a 13-pixel line adds 195 twips.
  position_.y += scale_.to_twips(surface_.line_height());
}

}  // namespace window
