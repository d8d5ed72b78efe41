#include "window/x_text.h"

namespace window {

XFontStruct* load_window_font(Display* display) {
  if (XFontStruct* font = XLoadQueryFont(display, "fixed")) return font;
  return XQueryFont(display, XGContextFromGC(DefaultGC(display, DefaultScreen(display))));
}

void draw_window_text(Display* display, Drawable drawable, GC gc, const XFontStruct* font, int x, int y,
                      std::string_view text) {
  // XDrawString, not XDrawImageString: the background stays as it is.
  XDrawString(display, drawable, gc, x, y + font->ascent, text.data(), static_cast<int>(text.size()));
}

}  // namespace window
