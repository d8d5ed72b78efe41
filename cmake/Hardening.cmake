# BENCH_HARDENING: the hardening flags of Debian's package builds (those that
# `dpkg-buildflags` gives and lintian looks for), for the build that makes the
# Debian package. They leave the timed loops as they are: the fortified
# string and I/O functions are called outside the timed spans only, and
# relro, bindnow and PIE concern the loading of the program, not its code.
# Left out: -fstack-protector-strong, which dpkg-buildflags also gives (and
# lintian does not look for). It guards every function that takes the
# address of a local, and the Fibonacci workload by reference passes each
# recursive call a reference to one: 204,668,309 calls would each set and
# check a canary that the workload does not prescribe.
option(BENCH_HARDENING "Build with the hardening flags of Debian's package builds" OFF)

if(BENCH_HARDENING AND NOT BENCH_SANITIZE AND NOT BENCH_FUZZ)
  # Position-independent executables; Debian's compilers make them anyway,
  # this says so for every compiler.
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  # On bench_project_options itself, so that the suite's record of the
  # build's flags names them.
  target_compile_options(bench_project_options INTERFACE
    -Wformat -Werror=format-security)
  # Fortified functions need the optimiser; an unoptimised build has none.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(bench_project_options INTERFACE -D_FORTIFY_SOURCE=2)
  endif()
  # A read-only relocation table, resolved wholly at start-up.
  target_link_options(bench_project_options INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
