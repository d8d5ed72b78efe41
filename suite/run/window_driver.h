// Running the windowed programs as their user would: on a display (the
// user's, or a private Xvfb server), the window found by its caption, Start
// clicked with a pointer event, the report read off the window's pixels and
// the window closed by its close box.
#pragma once

#include <chrono>    // the time limit
#include <memory>    // the display
#include <optional>  // no display
#include <string>    // names and reasons

#include "suite/catalog/catalog.h"
#include "suite/run/observation.h"

namespace xclient {
class PrivateServer;
}
struct _XDisplay;

namespace suite {

// The display that the windowed programs run on, with its connection, and
// the private server behind it when the suite started one.
class WindowDisplay {
 public:
  // Where the windowed programs run: `choice` "auto" takes the user's
  // DISPLAY when it is set, otherwise a private Xvfb server when Xvfb is on
  // PATH, which must come up within `limit`; "private" always such a server;
  // anything else names the display. Nothing, with the reason in `reason`,
  // when there is none, when it cannot be opened or does not answer within
  // `limit`, or when it has no XTEST extension to click with. Every later
  // wait on the display is held to `limit` too.
  static std::unique_ptr<WindowDisplay> find(const std::string& choice, std::string& reason,
                                             std::chrono::milliseconds limit);
  ~WindowDisplay();
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  const std::string& name() const { return name_; }
  _XDisplay* connection() const { return connection_; }
  // Why the display cannot be used any more (it stopped answering, or its
  // server closed the connection); empty while it answers.
  std::string lost() const;

 private:
  WindowDisplay() = default;
  std::string name_;
  std::chrono::milliseconds limit_{};
  _XDisplay* connection_ = nullptr;  // ours, unless the private server's
  std::unique_ptr<xclient::PrivateServer> server_;
};

// One run of a windowed program: one start and one click. The program must
// draw its report, and end with status 0 when its window is closed.
Observation run_windowed(const ProgramInfo& program, const std::string& path, std::chrono::milliseconds limit,
                         WindowDisplay& display, std::optional<int> cpu);

}  // namespace suite
