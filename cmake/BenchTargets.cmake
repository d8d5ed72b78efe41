# How every target of the project is made. Each helper links the target with
# bench_project_options (warnings, sanitizers, the shared compile options), so
# no library, program, test or helper executable is built without them.
#
#   bench_add_library(NAME SOURCES... [PUBLIC lib...] [PRIVATE lib...])
#   bench_add_program(NAME SOURCES... LIBS lib...)
#   bench_add_executable(NAME SOURCES... [LIBS lib...] [OUTPUT_DIRECTORY dir])
#   bench_add_test(NAME SOURCES... [RUNS_PROGRAMS] [LIBS lib...] [LABELS label...])
#   bench_label_needs(LABEL TARGET...)
#   bench_without_precompiled_headers(SOURCE...)

# bench_add_library(NAME SOURCES... [PUBLIC lib...] [PRIVATE lib...]): a
# static library of the sources listed, with the project's root as include
# root ("line_console/line_input.h"), known also as bench::NAME. PUBLIC
# libraries are passed on to whatever links it.
function(bench_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
  add_library(${name} STATIC ${arg_SOURCES} ${arg_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE bench_project_options ${arg_PRIVATE} PUBLIC ${arg_PUBLIC})
  add_library(bench::${name} ALIAS ${name})
endfunction()

# bench_add_program(NAME SOURCES... LIBS lib...): one deliverable, named
# exactly as the deliverable, from the sources listed, in bin/ of the build
# tree; bench_all_programs builds it.
function(bench_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  add_executable(${name} ${arg_SOURCES} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE bench_project_options ${arg_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
  add_dependencies(bench_all_programs ${name})
endfunction()

# bench_add_executable(NAME SOURCES... [LIBS lib...] [OUTPUT_DIRECTORY dir]):
# an executable that is not one of the deliverables: the suite's tools, the
# fixtures and drivers that tests start, the fuzz targets. It lands in the
# current build folder unless OUTPUT_DIRECTORY says where.
function(bench_add_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_DIRECTORY" "SOURCES;LIBS")
  add_executable(${name} ${arg_SOURCES} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE bench_project_options ${arg_LIBS})
  if(arg_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}")
  endif()
endfunction()

# bench_add_test(NAME SOURCES... [RUNS_PROGRAMS] [LIBS lib...] [LABELS label...])
# One GoogleTest executable (GTest must have been found); its cases are
# registered with CTest one by one, each with every label listed.
# RUNS_PROGRAMS: the test starts the built programs (found in BENCH_BIN_DIR),
# so it is built after all of them; a test of plain code waits for nothing
# but its own libraries.
#
# Each label has a build target, bench_tests_LABEL, that builds the test
# executables with that label and what they run, so that a build whose
# preset runs only some labels builds only their tests (bench_tests, in
# tests/, builds every test).
#
# The labels say which tests a build other than the normal one runs again
# (scripts/test.sh and CMakePresets.json select them with ctest -L):
#   redirected   starts programs with redirected streams through
#                test_support::run_program and compares their bytes; also run
#                on another build's programs (BENCH_PROGRAM_DIR) under an
#                emulator (BENCH_PROGRAM_EMULATOR)
#   callgrind    counts the timed calls under callgrind
#   object_code  reads the timed loops back from the object code
#   debugger     stops a program under gdb to read what its routines get
#   hardening, xvfb, install, package: for choosing by hand
function(bench_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RUNS_PROGRAMS" "" "SOURCES;LIBS;LABELS")
  bench_add_executable(${name} SOURCES ${arg_SOURCES} ${arg_UNPARSED_ARGUMENTS}
                       LIBS ${BENCH_TEST_LIBS} ${arg_LIBS})
  bench_test_compile_settings(${name})
  # The GoogleTest and GoogleMock headers come precompiled, once per build
  # (bench_test_headers, tests/support).
  target_precompile_headers(${name} REUSE_FROM bench_test_headers)
  if(arg_RUNS_PROGRAMS)
    add_dependencies(${name} bench_all_programs)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 900)
  foreach(label IN LISTS arg_LABELS)
    bench_label_needs(${label} ${name})
  endforeach()
  if(arg_LABELS)
    # The discovery passes only one value per property on, so the labels are
    # set by a script that CTest runs after the discovered cases are read:
    # it labels every case in the list that the discovery leaves behind.
    set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    # An executable that this build has not built (a build that runs other
    # labels only) stands as the one test NAME_NOT_BUILT, which is labelled
    # too, so that the builds that leave its label out leave it out.
    file(WRITE "${label_script}"
      "if(NOT DEFINED ${name}_TESTS)\n"
      "  set(${name}_TESTS ${name}_NOT_BUILT)\n"
      "endif()\n"
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${arg_LABELS}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
  endif()
  # The costs of the slowest cases (cmake/TestCosts.cmake), set once every
  # executable of this folder has had its cases read (a case not read yet is
  # passed over by CTest): the script is moved to the end of the list.
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(REMOVE_ITEM includes "${BENCH_TEST_COSTS_SCRIPT}")
  list(APPEND includes "${BENCH_TEST_COSTS_SCRIPT}")
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES "${includes}")
endfunction()

# What every test executable links besides its own libraries.
set(BENCH_TEST_LIBS bench::test_support GTest::gtest_main GTest::gmock)

# bench_test_compile_settings(TARGET): how every test executable is compiled
# beyond the project's options, and so also the precompiled headers that the
# test executables share (bench_test_headers, tests/support): a precompiled
# header is used only with the settings it was built with.
function(bench_test_compile_settings name)
  target_compile_definitions(${name} PRIVATE BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Test code is compiled with line tables only, in the builds with debug
  # information: a failure's report and the sanitizers' stack traces need
  # only the lines (no debugger reads a test executable), and the full
  # debug information of the tests is about a fifth of their compile time;
  # the code is the same at any debug level. The programs, their libraries
  # and the helper executables keep theirs, for the tests that read their
  # routines under gdb and callgrind.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  if(BENCH_SANITIZE)
    # Under the sanitizers the test code is compiled without optimisation:
    # the instrumented tests took three times as long to compile at -O1, and
    # their own code (assertions, fixtures, starting the programs) is not
    # what runs long. The code under test (the programs, the suite) keeps
    # the build type's -O2, and warnings are held to zero by the normal
    # build, which compiles the tests at -O2.
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
  endif()
endfunction()

# bench_without_precompiled_headers(SOURCE...): the test sources listed are
# compiled without the precompiled test headers, reading the headers they
# include as before. With the test headers precompiled, GCC 12 reports
# out-of-bounds copies inside std::string in these files (char_traits.h,
# -Warray-bounds): a false positive, which the same code compiled without them
# does not give.
function(bench_without_precompiled_headers)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# bench_label_needs(LABEL TARGET...): building bench_tests_LABEL builds the
# targets listed: the test executables of that label, or what a test of that
# label that is not a GoogleTest executable (a script) reads.
function(bench_label_needs label)
  if(NOT TARGET bench_tests_${label})
    add_custom_target(bench_tests_${label})
  endif()
  add_dependencies(bench_tests_${label} ${ARGN})
endfunction()

# bench_link_header_only(TARGET SCOPE PACKAGE IMPORTED HEADER_FOLDER): links
# TARGET (with SCOPE PRIVATE or INTERFACE) to a library that is headers only
# and the same for every target machine (nlohmann-json, CLI11). A cross build
# looks for packages in the target's root only, so the package is looked for
# on the build machine too; there its headers are reached through a folder of
# their own that holds only HEADER_FOLDER, not through the build machine's
# whole include folder.
function(bench_link_header_only target scope package imported header_folder)
  find_package(${package} CONFIG REQUIRED CMAKE_FIND_ROOT_PATH_BOTH)
  if(CMAKE_CROSSCOMPILING)
    find_path(${package}_include_root "${header_folder}" NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(headers "${CMAKE_CURRENT_BINARY_DIR}/${package}_headers")
    file(MAKE_DIRECTORY "${headers}")
    file(CREATE_LINK "${${package}_include_root}/${header_folder}" "${headers}/${header_folder}" SYMBOLIC)
    target_include_directories(${target} SYSTEM ${scope} "${headers}")
  else()
    target_link_libraries(${target} ${scope} ${imported})
  endif()
endfunction()

# The costs that order the tests (bench_add_test reads them).
include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)
