// Running a text-screen program as its user would: on a terminal of its own,
// answering its questions about the cursor and typing Enter at its prompt;
// the report is the finished screen.
#pragma once

#include <chrono>    // the time limit
#include <optional>  // the CPU to run on
#include <string>    // the path

#include "suite/catalog/catalog.h"
#include "suite/run/observation.h"

namespace suite {

// The size of the terminal the text-screen programs get.
inline constexpr int screen_rows = 25;
inline constexpr int screen_cols = 80;

Observation run_text_screen(const ProgramInfo& program, const std::string& path,
                            std::chrono::milliseconds limit, std::optional<int> cpu);

}  // namespace suite
