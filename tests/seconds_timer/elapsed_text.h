// What the seconds-timer programs' tests share.
#pragma once

#include <string>

namespace seconds_timer_test {

// Every form the two programs may print an elapsed time in: the sign character
// (a minus after a run across midnight), then the digits in the fixed form
// ("12.55078", ".4414063", "0") or the exponent form ("6.933594E-02" from
// MOLDRAK, "1.141121E-3" from loop_dos_single); which one depends on how long
// the loop ran.
inline const std::string elapsed_text = R"([ -]([0-9]+|[0-9]*\.[0-9]+|[0-9](\.[0-9]+)?E[-+][0-9]+))";

}  // namespace seconds_timer_test
