# cmake -DSOURCE=<project> -DFOLDER=<build folder> -DGENERATOR=<generator>
#       -DCOMPILER=<C++ compiler> -DREQUIRE_WINDOWS=<ON|OFF> -DEXPECT=<passes|stops>
#       -DSAYS=<words>[|<words>...] -P configure.cmake
# Configures the project in a new folder as on a machine without the X11
# headers (CMake is told not to find X11), with BENCH_REQUIRE_WINDOWS as
# given, and checks both how the configure ended and that its output says
# each group of words in SAYS (CMake may wrap a long message between any two
# words).
file(REMOVE_RECURSE "${FOLDER}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${FOLDER}" -G "${GENERATOR}"
          "-DCMAKE_CXX_COMPILER=${COMPILER}" -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON
          "-DBENCH_REQUIRE_WINDOWS=${REQUIRE_WINDOWS}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(EXPECT STREQUAL "passes" AND NOT result EQUAL 0)
  message(FATAL_ERROR "the configure stopped (${result}):\n${out}")
elseif(EXPECT STREQUAL "stops" AND result EQUAL 0)
  message(FATAL_ERROR "the configure went through:\n${out}")
endif()
string(REPLACE "|" ";" says "${SAYS}")
foreach(words IN LISTS says)
  string(REPLACE " " "[ \n]+" pattern "${words}")
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "the configure did not say \"${words}\":\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${FOLDER}")
