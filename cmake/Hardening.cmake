# BENCH_HARDENING: the hardening flags of Debian's package builds (those that
# `dpkg-buildflags` gives and lintian looks for), for the build that makes the
# Debian package. They leave the timed loops as they are: the fortified
# string and I/O functions are called outside the timed spans only, relro
# and bindnow concern the loading of the program, not its code, and -fPIE
# code is what Debian's compilers make anyway, in the normal build too.
# Left out: -fstack-protector-strong, which dpkg-buildflags also gives (and
# lintian does not look for). It guards every function that takes the
# address of a local, and the Fibonacci workload by reference passes each
# recursive call a reference to one: 204,668,309 calls would each set and
# check a canary that the workload does not prescribe.
option(BENCH_HARDENING "Build with the hardening flags of Debian's package builds" OFF)

# BENCH_HARDENED: whether this build has them, as its build description says.
set(BENCH_HARDENED OFF)
if(BENCH_HARDENING AND NOT BENCH_SANITIZE AND NOT BENCH_FUZZ)
  set(BENCH_HARDENED ON)
  # Position-independent executables; Debian's compilers make them anyway,
  # this says so for every compiler. Every object is compiled for one
  # (-fPIE), the static libraries too, since they are linked into the programs
  # only. CMake's POSITION_INDEPENDENT_CODE would compile those libraries for a
  # shared library (-fPIC), where a program-wide variable may be interposed and
  # is reached through the global offset table: the timed loops, which live in
  # the programs' course libraries, then reach their state through a register
  # loaded with its address, and loop_dos_clock reads J back from memory on
  # every pass instead of knowing the value it stored.
  target_compile_options(bench_project_options INTERFACE -fPIE)
  target_link_options(bench_project_options INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)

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
