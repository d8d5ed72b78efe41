/*
 * Looks up the figures of a warning by name and compares warnings. The typed getters go through
 * figure() and turn a missing figure, or one of another type, into NaN or an empty value, so a
 * caller need not check first.
 */
#include "suite/results/warning.h"

#include <algorithm>  // std::sort of the figures by name
#include <limits>     // NaN for a missing figure

namespace suite {

// The first match wins if a name occurs twice. The pointer leads into `figures`, so a change to
// that vector can leave it dangling.
const WarningFigure* Warning::figure(std::string_view name) const {
  for (const WarningFigure& f : figures) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

double Warning::number(std::string_view name) const {
  const WarningFigure* f = figure(name);
  if (f == nullptr || !std::holds_alternative<double>(f->value))
    return std::numeric_limits<double>::quiet_NaN();
  return std::get<double>(f->value);
}

std::string Warning::text(std::string_view name) const {
  const WarningFigure* f = figure(name);
  if (f == nullptr || !std::holds_alternative<std::string>(f->value)) return {};
  return std::get<std::string>(f->value);
}

std::vector<double> Warning::numbers(std::string_view name) const {
  const WarningFigure* f = figure(name);
  if (f == nullptr || !std::holds_alternative<std::vector<double>>(f->value)) return {};
  return std::get<std::vector<double>>(f->value);
}

std::vector<WarningFigure> Warning::figures_by_name() const {
  std::vector<WarningFigure> sorted = figures;
  std::sort(sorted.begin(), sorted.end(),
            [](const WarningFigure& a, const WarningFigure& b) { return a.name < b.name; });
  return sorted;
}

bool Warning::operator==(const Warning& other) const {
  // Kind and program are compared first, so lists are copied and sorted only when both match.
  return kind == other.kind && program == other.program && figures_by_name() == other.figures_by_name();
}

Warning text_warning(std::string text, std::string program) {
  return {"text", std::move(program), {{"text", std::move(text)}}};
}

}  // namespace suite
