// A window like Tarvik_1's whose Start draws a wrong report, for the suite's
// tests: with REPORT_FIXTURE_WRONG_K a report whose K is one pass short, and
// otherwise nothing at all.
#include <memory>

#include "programs/windowed/form_layouts.h"
#include "programs/windowed/form_program.h"
#include "window/form1.h"

namespace {

class FixtureForm : public window::Form1 {
 public:
  using Form1::Form1;

  void Command1_Click() override {
#ifdef REPORT_FIXTURE_WRONG_K
    for (const char* line :
         {"start  =  36000.39", "finish =  36001.5", "Time =  1.109375", "A=  134999999", "K=  89999994"}) {
      print_line(line);
    }
#endif
  }
};

std::unique_ptr<window::Form1> make_fixture_form(window::TextSurface& surface) {
  return std::make_unique<FixtureForm>(surface);
}

}  // namespace

int main() { return windowed::run_form_program(windowed::tarvik_1_form, make_fixture_form); }
