// File names of a test's own in the temporary folder.
#pragma once

#include <gtest/gtest.h>  // testing::TempDir
#include <stdlib.h>       // mkstemps
#include <unistd.h>       // close

#include <stdexcept>    // std::runtime_error
#include <string>       // the path
#include <string_view>  // its parts

namespace test_support {

// A new, empty file "<temporary folder><tag>_XXXXXX<suffix>" made by
// mkstemps, so that no other case, and no run of the same test in another
// build at the same time, writes to the same file. The caller removes it.
inline std::string unique_temp_path(std::string_view tag, std::string_view suffix = "") {
  std::string path = ::testing::TempDir();
  path.append(tag).append("_XXXXXX").append(suffix);
  const int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw std::runtime_error("cannot make a temporary file like " + path);
  close(fd);
  return path;
}

}  // namespace test_support
