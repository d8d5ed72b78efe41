// Writes the command's manual page, made from its --help text and the sections
// only the manual has (environment, files, examples, related commands),, to the file
// named by its argument. Runs at build time.
#include <fstream>   // the page
#include <iostream>  // errors

#include "suite/catalog/build_info.h"
#include "suite/cli/man_page.h"
#include "suite/cli/options.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: write_man_page OUTPUT 'PACKAGE VERSION'\n";
    return 2;
  }
  const suite::ManPageHeader header{suite::command_name, "run, check and time the CPU benchmark programs",
                                    argv[2]};
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << suite::man_page(suite::manual_text(), header);
  file.close();
  if (!file) {
    std::cerr << "write_man_page: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
