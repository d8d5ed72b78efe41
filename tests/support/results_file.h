// A results file that a suite's test reads back, through the suite's own
// reader. Header only: the tests that include it link the suite, which the
// support library does not.
#pragma once

#include <gtest/gtest.h>  // a text that cannot be read fails the test

#include <filesystem>  // the file's path
#include <string>      // the file's text

#include "suite/output/json.h"
#include "tests/support/files.h"

namespace test_support {

// The results that a results file's text holds; a text that is none fails
// the test, with the reader's reason, and gives empty results.
inline suite::SuiteResults results_in(const std::string& text) {
  std::string error;
  auto results = suite::results_from_json(text, error);
  EXPECT_TRUE(results.has_value()) << error;
  return results.value_or(suite::SuiteResults{});
}

// The results of the file at `path`, read whole.
inline suite::SuiteResults read_results(const std::filesystem::path& path) {
  return results_in(read_file(path));
}

}  // namespace test_support
