# Writes the commit of SOURCE_DIR into OUTPUT as a C++ definition, "unknown"
# outside a git checkout, and into DESCRIPTION as the programs' build
# description: the text of DESCRIPTION_START with the commit's line after it.
# Each file is rewritten only when its text changes, so an unchanged commit
# rebuilds nothing.
set(commit "unknown")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=12
    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND described)
    set(commit "${described}")
  endif()
endif()
function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
  else()
    set(old "")
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${path}" "${text}")
  endif()
endfunction()

write_if_changed("${OUTPUT}" "// Generated at build time.\n#include \"suite/catalog/build_info.h\"\nconst char* const suite::build_commit = \"${commit}\";\n")
file(READ "${DESCRIPTION_START}" description)
write_if_changed("${DESCRIPTION}" "${description}commit: ${commit}\n")
