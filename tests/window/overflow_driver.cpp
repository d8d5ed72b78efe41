// Tarvik_2's course on a form whose counter stands where 143 clicks leave it,
// so that the next click overflows it.
#include <memory>

#include "clocks/clocks.h"
#include "programs/windowed/form_layouts.h"
#include "programs/windowed/form_program.h"
#include "programs/windowed/tarvik_form.h"

namespace {

std::unique_ptr<window::Form1> form_after_143_clicks(window::TextSurface& surface) {
  auto form = std::make_unique<windowed::Tarvik_2_Form>(surface, clocks::seconds_since_midnight);
  form->state().C = 2'145'000'001;
  form->state().J = 6;
  return form;
}

}  // namespace

int main() { return windowed::run_form_program(windowed::tarvik_2_form, form_after_143_clicks); }
