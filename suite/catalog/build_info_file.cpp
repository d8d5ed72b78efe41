/*
 * Turns a description file into a BuildDescription whose fields keep their defaults until a line
 * sets them. The reader passes a bounded prefix of the file to the parser; a file that cannot be
 * opened reads as empty and so gives the defaults.
 */
#include <fstream>  // reading the description
#include <map>      // the fields by key

#include "suite/catalog/build_info.h"

namespace suite {

namespace {

// A description is a few lines; a larger file is read no further.
constexpr std::streamsize largest_description = 64 * 1024;

}  // namespace

BuildDescription parse_build_description(std::string_view text) {
  BuildDescription description;
  const std::map<std::string_view, std::string*> fields{{"compiler", &description.compiler},
                                                        {"flags", &description.flags},
                                                        {"build type", &description.build_type},
                                                        {"commit", &description.commit},
                                                        {"hardened", &description.hardened}};
  std::map<std::string_view, bool> seen;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline leaves the text empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Only the first colon splits the line, so a value may contain colons.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, colon);
    const auto field = fields.find(key);
    // The first occurrence of a key wins, even when its value is empty.
    if (field == fields.end() || seen[key]) continue;
    seen[key] = true;
    std::string_view value = line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    *field->second = std::string(value);
  }
  return description;
}

BuildDescription read_build_description(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / build_description_file;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::ifstream file(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(largest_description), '\0');
  file.read(text.data(), largest_description);
  // A short file sets the stream's fail state, but gcount() still gives the bytes read; without
  // the cut, zero bytes would trail the text.
  text.resize(static_cast<std::size_t>(file.gcount()));
  return parse_build_description(text);
}

}  // namespace suite
