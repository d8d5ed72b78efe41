#include "number_forms/format_signed_blank.h"

namespace number_forms {

std::string format_signed_blank(std::int32_t value) {
  // The magnitude in 64 bits, so that -2^31 has one too.
  const auto wide = static_cast<std::int64_t>(value);
  std::string text(1, wide < 0 ? '-' : ' ');
  text += std::to_string(wide < 0 ? -wide : wide);
  return text;
}

}  // namespace number_forms
