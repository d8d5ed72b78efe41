# What `cmake --install` installs (the folders are set in InstallDirs.cmake):
# the suite's command, every program of bench_all_programs and their build
# description, the manual page compressed as Debian keeps them, the README
# (compressed too), the JSON Schema of each results file version, and the
# copyright file and changelog that Packaging.cmake writes. Nothing else (libraries, tests) is
# installed.
if(TARGET suite)
  install(TARGETS suite RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

get_target_property(bench_programs bench_all_programs MANUALLY_ADDED_DEPENDENCIES)
install(TARGETS ${bench_programs} RUNTIME DESTINATION "${BENCH_INSTALL_PROGRAMDIR}")
# The programs' build description, which the suite's build writes.
if(TARGET suite)
  install(FILES "${PROJECT_BINARY_DIR}/bin/${BENCH_BUILD_DESCRIPTION_FILE}"
          DESTINATION "${BENCH_INSTALL_PROGRAMDIR}")
endif()

# gzip -9n: the best compression, and neither the file's name nor its time in
# the header, so that the same page gives the same bytes.
find_program(BENCH_GZIP gzip REQUIRED)
set(bench_doc_dir "${PROJECT_BINARY_DIR}/packaging")

# bench_compressed_document(TARGET FILE [DEPENDS dep...]): FILE gzipped as
# bench_doc_dir/NAME.gz (a copy in bench_doc_dir is compressed, so FILE stays),
# made by the default target TARGET; the path of the .gz is left in TARGET's
# property BENCH_COMPRESSED.
function(bench_compressed_document target file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
  get_filename_component(name "${file}" NAME)
  set(copy "${bench_doc_dir}/${name}")
  set(copy_command "")
  if(NOT file STREQUAL copy)
    set(copy_command COMMAND "${CMAKE_COMMAND}" -E copy "${file}" "${copy}")
  endif()
  add_custom_command(
    OUTPUT "${copy}.gz"
    ${copy_command}
    COMMAND "${BENCH_GZIP}" -9nkf "${copy}"
    DEPENDS "${file}" ${arg_DEPENDS}
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${copy}.gz")
  set_target_properties(${target} PROPERTIES BENCH_COMPRESSED "${copy}.gz")
endfunction()

if(TARGET suite_man_page)
  get_target_property(bench_man_page suite_man_page BENCH_MAN_PAGE)
  bench_compressed_document(suite_man_page_gz "${bench_man_page}" DEPENDS suite_man_page)
  get_target_property(bench_man_page_gz suite_man_page_gz BENCH_COMPRESSED)
  install(FILES "${bench_man_page_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

# Debian wants documents above 4 kB compressed.
bench_compressed_document(bench_readme_gz "${PROJECT_SOURCE_DIR}/README.md")
get_target_property(bench_readme_gz bench_readme_gz BENCH_COMPRESSED)
install(FILES "${bench_readme_gz}" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The JSON Schema of each version of the results file, for the tools that
# read those files.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/suite/schema/"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/${BENCH_COMMAND_NAME}/schema"
        FILES_MATCHING PATTERN "results-v*.schema.json")

# The shells' completion scripts, where each shell looks for them.
if(TARGET suite_completions)
  get_target_property(bench_completion_files suite_completions BENCH_COMPLETIONS)
  list(GET bench_completion_files 0 bench_bash_completion)
  list(GET bench_completion_files 1 bench_zsh_completion)
  list(GET bench_completion_files 2 bench_fish_completion)
  install(FILES "${bench_bash_completion}" DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
  install(FILES "${bench_zsh_completion}" DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
  install(FILES "${bench_fish_completion}" DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d")
endif()
