#include "window/x_form_window.h"

#include <X11/Xatom.h>      // XA_CARDINAL, the type of the process id
#include <X11/Xlib.h>       // the connection, windows, drawing and events
#include <X11/Xproto.h>     // X_SetInputFocus: the request whose failure is harmless
#include <X11/Xresource.h>  // the Xft.dpi resource
#include <X11/Xutil.h>      // size hints, WM hints, class hints
#include <X11/keysym.h>     // XK_Return, XK_space, XK_Escape
#include <unistd.h>         // getpid, for the window's process

#include <algorithm>  // std::max
#include <cstdio>     // std::fprintf of the lost display's message
#include <cstdlib>    // std::getenv, std::strtod, std::exit
#include <string>     // texts and messages

#include "window/x_text.h"

namespace window {

namespace {

// The face of the push buttons, in 16-bit X colour components.
constexpr unsigned short button_face_grey = 0xd4d4;
constexpr unsigned short button_shadow_grey = 0x8080;

// Setting the focus fails with BadMatch while a window manager has not yet
// shown the window; that is harmless, because the focus is set again when the
// window gets it. Every other error goes to Xlib's own handler, which reports
// it and ends the program.
XErrorHandler xlib_error_handler = nullptr;

int ignore_focus_errors(Display* display, XErrorEvent* error) {
  if (error->request_code == X_SetInputFocus) return 0;
  return xlib_error_handler(display, error);
}

// The program's name for the message when the display goes away; the
// handler gets nothing but the connection.
std::string lost_display_caption;

// The X server ended or dropped the connection: Xlib cannot go on, so the
// program says so on standard error and ends with status 1 (Xlib would end it
// anyway once this handler returned, with a message of its own).
int report_lost_display(Display* display) {
  const char* name = DisplayString(display);
  std::fprintf(stderr, "%s: lost the connection to the X display \"%s\"; the X server ended or closed it\n",
               lost_display_caption.c_str(), name != nullptr ? name : "");
  std::exit(1);
}

double dots_per_inch_of(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return default_dots_per_inch;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  double dpi = default_dots_per_inch;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    const double parsed = std::strtod(value.addr, nullptr);
    if (parsed > 0.0) dpi = parsed;
  }
  XrmDestroyDatabase(database);
  return dpi;
}

unsigned long grey_pixel(Display* display, unsigned short level, unsigned long fallback) {
  XColor colour{};
  colour.red = colour.green = colour.blue = level;
  if (XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colour) == 0) {
    return fallback;
  }
  return colour.pixel;
}

int text_width(XFontStruct* font, std::string_view text) {
  return XTextWidth(font, text.data(), static_cast<int>(text.size()));
}

// What the windows share: the connection, the font and the colours.
struct Connection {
  Display* display = nullptr;
  int screen = 0;
  XFontStruct* font = nullptr;
  unsigned long black = 0, white = 0, face = 0, shadow = 0;
  Atom wm_protocols = None, wm_delete_window = None;
};

// A push button as a child window: it paints itself, shows the focus, and is
// clicked by a mouse release inside it or by Space or Enter while focused.
struct PushButton {
  Window window = None;
  GC gc = nullptr;
  std::string caption;
  bool pressed = false;  // the left mouse button or Space is down on it
  bool has_focus = false;

  void create(const Connection& c, Window parent, const PixelRect& r, std::string_view text) {
    caption = text;
    window = XCreateSimpleWindow(c.display, parent, r.x, r.y, static_cast<unsigned>(r.width),
                                 static_cast<unsigned>(r.height), 0, c.black, c.face);
    XSelectInput(
        c.display, window,
        ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | FocusChangeMask);
    gc = XCreateGC(c.display, window, 0, nullptr);
    XSetFont(c.display, gc, c.font->fid);
  }

  void destroy(const Connection& c) {
    if (gc != nullptr) XFreeGC(c.display, gc);
    if (window != None) XDestroyWindow(c.display, window);
  }

  void paint(const Connection& c) const {
    Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(c.display, window, &root, &x, &y, &width, &height, &border, &depth);
    const int w = static_cast<int>(width) - 1;
    const int h = static_cast<int>(height) - 1;
    XClearWindow(c.display, window);
    // A raised frame, or a sunken one while pressed.
    XSetForeground(c.display, gc, pressed ? c.black : c.white);
    XDrawLine(c.display, window, gc, 0, 0, w, 0);
    XDrawLine(c.display, window, gc, 0, 0, 0, h);
    XSetForeground(c.display, gc, pressed ? c.white : c.black);
    XDrawLine(c.display, window, gc, 0, h, w, h);
    XDrawLine(c.display, window, gc, w, 0, w, h);
    XSetForeground(c.display, gc, c.shadow);
    XDrawLine(c.display, window, gc, 1, h - 1, w - 1, h - 1);
    XDrawLine(c.display, window, gc, w - 1, 1, w - 1, h - 1);
    const int shift = pressed ? 1 : 0;
    const int line = c.font->ascent + c.font->descent;
    const int text_x = (static_cast<int>(width) - text_width(c.font, caption)) / 2 + shift;
    const int text_y = (static_cast<int>(height) - line) / 2 + c.font->ascent + shift;
    XSetForeground(c.display, gc, c.black);
    XDrawString(c.display, window, gc, text_x, text_y, caption.data(), static_cast<int>(caption.size()));
    if (has_focus) {
      XSetLineAttributes(c.display, gc, 0, LineOnOffDash, CapButt, JoinMiter);
      XDrawRectangle(c.display, window, gc, 3, 3, static_cast<unsigned>(w - 6), static_cast<unsigned>(h - 6));
      XSetLineAttributes(c.display, gc, 0, LineSolid, CapButt, JoinMiter);
    }
  }

  void take_focus(const Connection& c) const {
    XSetInputFocus(c.display, window, RevertToParent, CurrentTime);
  }

  // Handles one event of the button's window; true when it is a click.
  bool clicked_by(const Connection& c, const XEvent& e) {
    switch (e.type) {
      case Expose:
        if (e.xexpose.count == 0) paint(c);
        return false;
      case FocusIn:
      case FocusOut:
        has_focus = e.type == FocusIn;
        paint(c);
        return false;
      case ButtonPress:
        if (e.xbutton.button != Button1) return false;
        pressed = true;
        take_focus(c);
        paint(c);
        return false;
      case ButtonRelease:
        return e.xbutton.button == Button1 && release(c, inside(c, e.xbutton.x, e.xbutton.y));
      case KeyPress:
        return key_pressed(c, XLookupKeysym(const_cast<XKeyEvent*>(&e.xkey), 0));
      case KeyRelease:
        return XLookupKeysym(const_cast<XKeyEvent*>(&e.xkey), 0) == XK_space && release(c, true);
      default:
        return false;
    }
  }

 private:
  bool inside(const Connection& c, int x, int y) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(c.display, window, &attributes);
    return x >= 0 && y >= 0 && x < attributes.width && y < attributes.height;
  }

  bool release(const Connection& c, bool counts) {
    const bool click = pressed && counts;
    pressed = false;
    paint(c);
    return click;
  }

  bool key_pressed(const Connection& c, KeySym key) {
    if (key == XK_Return || key == XK_KP_Enter) return true;
    if (key == XK_space && !pressed) {
      pressed = true;
      paint(c);
    }
    return false;
  }
};

// A top-level window at a place and size of its own choosing, which the
// window manager is asked to keep (USPosition, USSize), and whose close box
// sends WM_DELETE_WINDOW. Static gravity asks a reparenting window manager to
// put its frame around the window where it stands, so that the client area's
// own corner, not the frame's, is at the given place.
Window create_top_level(const Connection& c, const PixelRect& r, std::string_view caption,
                        unsigned long background) {
  Window window = XCreateSimpleWindow(c.display, RootWindow(c.display, c.screen), r.x, r.y,
                                      static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), 0,
                                      c.black, background);
  XSizeHints* size = XAllocSizeHints();
  size->flags = USPosition | USSize | PWinGravity;
  size->win_gravity = StaticGravity;
  size->x = r.x;
  size->y = r.y;
  size->width = r.width;
  size->height = r.height;
  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  XClassHint* class_hint = XAllocClassHint();
  std::string name(caption);
  class_hint->res_name = name.data();
  class_hint->res_class = name.data();
  XTextProperty title{};
  char* title_text = name.data();
  XStringListToTextProperty(&title_text, 1, &title);
  XSetWMProperties(c.display, window, &title, &title, nullptr, 0, size, wm, class_hint);
  // The process that made the window, beside the machine that
  // XSetWMProperties names: whoever drives the window from outside tells it
  // from another program's window of the same caption.
  const long pid = getpid();
  XChangeProperty(c.display, window, XInternAtom(c.display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  XFree(title.value);
  XFree(class_hint);
  XFree(wm);
  XFree(size);
  Atom protocols[] = {c.wm_delete_window};
  XSetWMProtocols(c.display, window, protocols, 1);
  XSelectInput(c.display, window, StructureNotifyMask | FocusChangeMask | ExposureMask);
  return window;
}

bool is_close_request(const Connection& c, const XEvent& e, Window window) {
  return e.type == ClientMessage && e.xclient.window == window && e.xclient.message_type == c.wm_protocols &&
         e.xclient.format == 32 && static_cast<Atom>(e.xclient.data.l[0]) == c.wm_delete_window;
}

std::string no_display_message() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    return "no X display: DISPLAY is not set; run it inside an X session or set DISPLAY";
  }
  return std::string("cannot open the X display \"") + name +
         "\"; check that the X server runs and that DISPLAY names it";
}

}  // namespace

struct XFormWindow::X {
  Connection c;
  double dpi = default_dots_per_inch;
  Window form = None;
  GC text_gc = nullptr;
  PushButton start;
  std::string caption;
};

XFormWindow::XFormWindow(const FormLayout& layout) : x_(std::make_unique<X>()) {
  Connection& c = x_->c;
  c.display = XOpenDisplay(nullptr);
  if (c.display == nullptr) throw DisplayUnavailable(no_display_message());
  xlib_error_handler = XSetErrorHandler(ignore_focus_errors);
  lost_display_caption = layout.caption;
  XSetIOErrorHandler(report_lost_display);
  c.screen = DefaultScreen(c.display);
  c.font = load_window_font(c.display);
  c.black = BlackPixel(c.display, c.screen);
  c.white = WhitePixel(c.display, c.screen);
  c.face = grey_pixel(c.display, button_face_grey, c.white);
  c.shadow = grey_pixel(c.display, button_shadow_grey, c.black);
  c.wm_protocols = XInternAtom(c.display, "WM_PROTOCOLS", False);
  c.wm_delete_window = XInternAtom(c.display, "WM_DELETE_WINDOW", False);
  x_->dpi = dots_per_inch_of(c.display);
  x_->caption = layout.caption;

  const TwipScale scale{x_->dpi};
  x_->form = create_top_level(c, scale.to_pixels(layout.client), layout.caption, c.white);
  x_->text_gc = XCreateGC(c.display, x_->form, 0, nullptr);
  XSetForeground(c.display, x_->text_gc, c.black);
  XSetFont(c.display, x_->text_gc, c.font->fid);
  x_->start.create(c, x_->form, scale.to_pixels(layout.button), start_caption);
  XMapWindow(c.display, x_->start.window);
  XMapWindow(c.display, x_->form);
  XFlush(c.display);
}

XFormWindow::~XFormWindow() {
  Connection& c = x_->c;
  x_->start.destroy(c);
  XFreeGC(c.display, x_->text_gc);
  XDestroyWindow(c.display, x_->form);
  XFreeFont(c.display, c.font);
  XCloseDisplay(c.display);
}

void XFormWindow::draw_text(int x, int y, std::string_view text) {
  const Connection& c = x_->c;
  draw_window_text(c.display, x_->form, x_->text_gc, c.font, x, y, text);
  XFlush(c.display);
}

int XFormWindow::line_height() const { return x_->c.font->ascent + x_->c.font->descent; }

double XFormWindow::dots_per_inch() const { return x_->dpi; }

XFormWindow::Event XFormWindow::next_event() {
  const Connection& c = x_->c;
  for (;;) {
    XEvent e;
    XNextEvent(c.display, &e);
    if (is_close_request(c, e, x_->form)) return Event::closed;
    if (e.xany.window == x_->start.window) {
      if (x_->start.clicked_by(c, e)) return Event::start_clicked;
    } else if (e.xany.window == x_->form && (e.type == MapNotify || e.type == FocusIn)) {
      // Start is the form's only control, so the focus that the form gets
      // goes on to it.
      x_->start.take_focus(c);
    }
  }
}

void XFormWindow::show_message(std::string_view text) {
  Connection& c = x_->c;
  constexpr int margin = 12;
  constexpr int ok_width = 75, ok_height = 25;
  const int line = c.font->ascent + c.font->descent;
  const int width = std::max(text_width(c.font, text), ok_width) + 2 * margin;
  const int height = line + ok_height + 3 * margin;
  const int screen_width = DisplayWidth(c.display, c.screen);
  const int screen_height = DisplayHeight(c.display, c.screen);
  const PixelRect place{(screen_width - width) / 2, (screen_height - height) / 2, width, height};

  const Window box = create_top_level(c, place, x_->caption, c.white);
  XSetTransientForHint(c.display, box, x_->form);
  GC gc = XCreateGC(c.display, box, 0, nullptr);
  XSetFont(c.display, gc, c.font->fid);
  XSetForeground(c.display, gc, c.black);
  PushButton ok;
  ok.create(c, box, {(width - ok_width) / 2, 2 * margin + line, ok_width, ok_height}, "OK");
  XMapWindow(c.display, ok.window);
  XMapWindow(c.display, box);

  bool done = false;
  while (!done) {
    XEvent e;
    XNextEvent(c.display, &e);
    if (is_close_request(c, e, box) || is_close_request(c, e, x_->form)) {
      // The message's own close box or OK, or the form's close box: either
      // way the program ends with the error.
      done = true;
    } else if (e.xany.window == ok.window) {
      const bool escape = e.type == KeyPress && XLookupKeysym(&e.xkey, 0) == XK_Escape;
      done = ok.clicked_by(c, e) || escape;
    } else if (e.xany.window == box) {
      if (e.type == Expose && e.xexpose.count == 0) {
        draw_window_text(c.display, box, gc, c.font, margin, margin, text);
      } else if (e.type == MapNotify || e.type == FocusIn) {
        ok.take_focus(c);
      }
    } else if (e.xany.window == x_->start.window && e.type == Expose) {
      static_cast<void>(x_->start.clicked_by(c, e));  // keeps Start painted
    }
  }
  ok.destroy(c);
  XFreeGC(c.display, gc);
  XDestroyWindow(c.display, box);
  XFlush(c.display);
}

}  // namespace window
