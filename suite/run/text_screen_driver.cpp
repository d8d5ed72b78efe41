/*
 * Runs a text-screen program against a modelled terminal and returns how the process ended
 * together with the rows left on the screen.
 */
#include "suite/run/text_screen_driver.h"

#include "suite/run/screen.h"

namespace suite {

namespace {

// Forwards the terminal's output to the screen model.
class PeerAdapter : public TerminalPeer {
 public:
  explicit PeerAdapter(ScreenPeer& peer) : peer_(peer) {}
  std::string on_output(std::string_view bytes) override { return peer_.on_output(bytes); }

 private:
  // Not owned: the ScreenPeer must outlive this adapter.
  ScreenPeer& peer_;
};

}  // namespace

Observation run_text_screen(const ProgramInfo& program, const std::string& path,
                            std::chrono::milliseconds limit, std::optional<int> cpu) {
  ScreenPeer screen(screen_rows, screen_cols, program.prompt);
  PeerAdapter peer(screen);
  Observation observation;
  observation.process = run_in_terminal(path, limit, peer, screen_rows, screen_cols, cpu);
  // Read whatever way the run ended, so a timed-out program still leaves its rows.
  observation.report_lines = screen.screen().lines();
  return observation;
}

}  // namespace suite
