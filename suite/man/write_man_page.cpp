// Writes the command's manual page, made from its --help text and the sections
// only the manual has (environment, files, examples, related commands), to the
// file named by its first argument. Runs at build time, with the paths of the
// installation the build is made for (the programs' folder from the build's
// own record of it), so that the page names the folders where the installed
// files are.
#include <fstream>   // the page
#include <iostream>  // errors
#include <string>    // the text

#include "suite/catalog/build_info.h"
#include "suite/cli/man_page.h"
#include "suite/cli/options.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: write_man_page OUTPUT 'PACKAGE VERSION' DATE README\n";
    return 2;
  }
  const suite::ManPageHeader header{suite::command_name, "run, check and time the CPU benchmark programs",
                                    argv[2], argv[3]};
  const std::string text =
      suite::manual_text() +
      "\nThe whole documentation, with the programs' work and the suite's output: " + argv[4] + "\n";
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << suite::man_page(text, header);
  file.close();
  if (!file) {
    std::cerr << "write_man_page: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
