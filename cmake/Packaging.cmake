# `cmake --build build --target package` makes a Debian package of what
# Install.cmake installs, under /usr. dpkg-shlibdeps (dpkg-dev) reads the
# shared libraries that the programs link and declares their packages as
# Depends (libc6, libstdc++6, libgcc-s1, libx11-6 for the windowed programs,
# and libxtst6 for the suite, which clicks their Start buttons).
set(BENCH_PACKAGE_CONTACT "cpu-bench-suite maintainers <cpu-bench-suite@localhost>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${BENCH_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${BENCH_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small CPU benchmark programs and a runner that checks and times them")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Eleven small programs time two fixed workloads: a counting loop in nine builds
and naive recursive fibonacci(40). The command '${BENCH_COMMAND_NAME}' runs the eight console
programs one after another, checks each report against the workload's known
results and prints a table of their times; it runs the three windowed programs
on the user's display or on a private Xvfb server, clicks their Start button
and reads their report off the window.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The private display on which the suite runs the windowed programs when no
# DISPLAY is set (without it they are skipped), and the core fonts that Xvfb
# draws their text with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xvfb, xfonts-base")

# `package_source`: the sources without build folders and git's files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git(/|$)" "/build[^/]*/" "/_CPack_Packages/")

include(CPack)
