// The window's text on X: its font and how a line is drawn. Shared by the
// benchmark window and by tests that render the expected text the same way;
// the rest of the program sees X only through x_form_window.h.
#pragma once

#include <X11/Xlib.h>  // Display, Drawable, GC, XFontStruct

#include <string_view>  // the text drawn

namespace window {

// The X core font "fixed", or the server's default font where it lacks it.
XFontStruct* load_window_font(Display* display);

// Draws text with its left edge at x and its top at y, painting only the
// glyphs and leaving the background as it is.
void draw_window_text(Display* display, Drawable drawable, GC gc, const XFontStruct* font, int x, int y,
                      std::string_view text);

}  // namespace window
