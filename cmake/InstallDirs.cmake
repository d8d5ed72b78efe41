# Where `cmake --install` and the Debian package put things (GNU layout):
# the command in bin, the eleven programs in a folder of their own under libexec,
# the README under share/doc and the man page under share/man. Debian names
# the documentation folder after the package, so the package's name is used
# for both folders.
set(BENCH_PACKAGE_NAME cpu-bench-suite)
# The Debian package's maintainer: its Maintainer field, the copyright file's
# contact and the changelog's signature. example.org is reserved for examples
# and never delivers mail.
set(BENCH_PACKAGE_MAINTAINER "cpu-bench-suite maintainers <maintainers@cpu-bench-suite.example.org>"
  CACHE STRING "The maintainer of the Debian package, as \"Name <address>\"")
# The name of the command that runs the suite: its executable, its manual
# page, the name it gives itself in --help and its messages, the installed
# files and their tests all take it from here.
set(BENCH_COMMAND_NAME cpubench)
# The description of a build's programs (compiler, flags, build type, commit,
# hardened), written beside them in bin/ and installed beside them.
set(BENCH_BUILD_DESCRIPTION_FILE build-info.txt)
include(GNUInstallDirs)
get_property(docdir_given CACHE CMAKE_INSTALL_DOCDIR PROPERTY VALUE)
if(NOT docdir_given)
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${BENCH_PACKAGE_NAME}")
endif()
set(BENCH_INSTALL_PROGRAMDIR "${CMAKE_INSTALL_LIBEXECDIR}/${BENCH_PACKAGE_NAME}")

# The installed suite finds the programs relative to its own folder, so that
# an installation that is moved as a whole (another --prefix, an unpacked
# package) still finds them.
file(RELATIVE_PATH BENCH_INSTALLED_PROGRAMS_FROM_BIN
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBEXECDIR}/${BENCH_PACKAGE_NAME}")
# The same folder under the prefix the build is made for, as the help and
# the manual page name it.
set(BENCH_INSTALLED_PROGRAMS_PATH "${CMAKE_INSTALL_FULL_LIBEXECDIR}/${BENCH_PACKAGE_NAME}")
