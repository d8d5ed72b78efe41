# The compilers the project is built with. The timed work (every call of the
# pass, counting and Fibonacci routines, the five cell stores in index order,
# every variable's width and rounding) survives the optimiser only where that
# has been checked, under callgrind and in the object code; the test command
# checks it for the C++ compilers of Debian 12, GCC 12 and Clang 14, and for
# no other compiler or version, so configuring with another one stops.

# The major versions checked, by CMake compiler id.
set(BENCH_CHECKED_COMPILERS "GNU=12" "Clang=14")

# bench_compiler_problem(ID VERSION OUT): sets OUT to why the compiler with
# that CMake id and version is not supported, or to "" when it is.
function(bench_compiler_problem id version out)
  set(checked "")
  set(problem "")
  foreach(entry IN LISTS BENCH_CHECKED_COMPILERS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 checked_id)
    list(GET pair 1 checked_major)
    list(APPEND checked "${checked_id} ${checked_major}")
    if(id STREQUAL checked_id)
      string(REGEX MATCH "^[0-9]+" major "${version}")
      if(NOT major STREQUAL checked_major)
        set(problem "${id} ${version} is not a checked version")
      endif()
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    set(problem "${id} ${version} is not a checked compiler")
  endif()
  if(problem)
    list(JOIN checked " and " checked_text)
    set(problem "${problem}: the guarantees for the timed work (every call, store and rounding \
that the benchmarks time is kept by the optimiser) are not checked for it. They are checked for \
${checked_text} (the compilers of Debian 12) only. Configure with one of those, e.g. \
CXX=g++ or CXX=clang++ in a new build folder.")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# bench_require_supported_compiler(ID VERSION): stops the configure with the
# reason when the compiler is not supported.
function(bench_require_supported_compiler id version)
  bench_compiler_problem("${id}" "${version}" problem)
  if(problem)
    message(FATAL_ERROR "${problem}")
  endif()
endfunction()
