# Where `cmake --install` and the Debian package put things (GNU layout):
# the command in bin, the eleven programs in a folder of their own under libexec,
# the README under share/doc and the man page under share/man. Debian names
# the documentation folder after the package, so the package's name is used
# for both folders.
set(BENCH_PACKAGE_NAME cpu-bench-suite)
# The name of the command that runs the suite: the executable in bin, its man
# page, and the name it gives itself in --help and in its messages.
set(BENCH_COMMAND_NAME cpubench)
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
