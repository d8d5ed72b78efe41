// Tarvik_1: a window with a Start button; every click times one run of the
// loop workload on the window's lasting state and prints the report on it.
#include "programs/windowed/form_program.h"
#include "programs/windowed/tarvik_form.h"

int main() {
  return window::run_form_program(window::tarvik_1_form, window::make_form<window::Tarvik_1_Form>);
}
