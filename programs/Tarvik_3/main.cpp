// Tarvik_3: a window with a Start button; every click times one run of the
// loop workload on the window's lasting state and prints the report on it.
#include "programs/windowed/form_layouts.h"
#include "programs/windowed/form_program.h"
#include "programs/windowed/tarvik_form.h"

int main() {
  return windowed::run_form_program(windowed::tarvik_3_form, windowed::make_form<windowed::Tarvik_3_Form>);
}
