# Compiler settings shared by every target, as INTERFACE targets that each
# target links privately.

add_library(bench_warnings INTERFACE)
target_compile_options(bench_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2
  # GCC 12 reports impossible overlaps inside std::string at -O2 (a known
  # false positive of -Wrestrict); it says nothing about our code.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
  $<$<BOOL:${BENCH_WERROR}>:-Werror>)
# With link-time optimisation the code is compiled again at the link, and its
# warnings come from there.
target_link_options(bench_warnings INTERFACE $<$<BOOL:${BENCH_WERROR}>:-Werror>)

add_library(bench_sanitizers INTERFACE)
if(BENCH_FUZZ)
  # clang builds only the fuzz targets; GCC's noipa, which keeps every call of
  # the timed workloads in the programs' build, means nothing to it.
  target_compile_options(bench_sanitizers INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
    -Wno-unknown-attributes)
  target_link_options(bench_sanitizers INTERFACE -fsanitize=address,undefined)
elseif(BENCH_SANITIZE)
  # GCC's -Wmaybe-uninitialized gives false positives under the sanitizers'
  # instrumentation (its manual says so); GCC 12 reports them in std::regex.
  target_compile_options(bench_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  target_link_options(bench_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# bench_project_options: what every library, program and test links.
add_library(bench_project_options INTERFACE)
target_link_libraries(bench_project_options INTERFACE bench_warnings bench_sanitizers)
# Nothing reads errno after a math function; without it the compiler turns
# lrint into the one rounding instruction instead of a library call.
target_compile_options(bench_project_options INTERFACE -fno-math-errno)
