// The windowed runs of a suite built without the X11 and XTest headers (a
// headless server, a cross build): there is no display to run on, so the
// windowed programs are listed as skipped with the reason.
#include "suite/run/window_driver.h"

namespace xclient {
// Never made here; complete only so that WindowDisplay can be destroyed.
class PrivateServer {};
}  // namespace xclient

namespace suite {

std::unique_ptr<WindowDisplay> WindowDisplay::find(const std::string& /*choice*/, std::string& reason,
                                                   std::chrono::milliseconds /*limit*/) {
  reason =
      "this suite was built without the X11 and XTest headers (install libx11-dev and libxtst-dev, "
      "then build again)";
  return nullptr;
}

WindowDisplay::~WindowDisplay() = default;

std::string WindowDisplay::lost() const { return {}; }

Observation run_windowed(const ProgramInfo& /*program*/, const std::string& /*path*/,
                         std::chrono::milliseconds /*limit*/, WindowDisplay& /*display*/,
                         std::optional<int> /*cpu*/) {
  Observation observation;
  observation.process.start_error = "this suite was built without X11";
  return observation;
}

}  // namespace suite
