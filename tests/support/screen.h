// The terminal screen model the tests read a program's screen with: the
// shared one, reading UTF-8.
#pragma once

#include "screen_model/screen.h"  // TerminalModel

namespace test_support {

using screen_model::TerminalModel;

}  // namespace test_support
