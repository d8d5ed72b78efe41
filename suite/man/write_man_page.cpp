// Writes the command's manual page, made from its --help text and the sections
// only the manual has (environment, files, examples, related commands), to the
// file named by its first argument. Runs at build time, with the paths of the
// installation the build is made for, so that the page names the folders
// where the installed files are.
#include <fstream>   // the page
#include <iostream>  // errors
#include <string>    // the text

#include "suite/catalog/build_info.h"
#include "suite/cli/man_page.h"
#include "suite/cli/options.h"

namespace {

// The manual's text with the entry of the folder that the command finds its
// programs in relative to itself ("  ../libexec/...  text") naming that
// folder's installed path instead.
std::string with_programs_folder(std::string text, const std::string& folder) {
  const std::string entry = std::string("\n  ") + suite::installed_programs_folder + "  ";
  const auto at = text.find(entry);
  if (at == std::string::npos) return text;
  const auto rest = text.find_first_not_of(' ', at + entry.size());
  return text.replace(at, rest - at, "\n  " + folder + "  ");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: write_man_page OUTPUT 'PACKAGE VERSION' DATE PROGRAMS_FOLDER README\n";
    return 2;
  }
  const suite::ManPageHeader header{suite::command_name, "run, check and time the CPU benchmark programs",
                                    argv[2], argv[3]};
  const std::string text =
      with_programs_folder(suite::manual_text(), argv[4]) +
      "\nThe whole documentation, with the programs' work and the suite's output: " + argv[5] + "\n";
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << suite::man_page(text, header);
  file.close();
  if (!file) {
    std::cerr << "write_man_page: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
