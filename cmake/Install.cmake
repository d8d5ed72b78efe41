# What `cmake --install` installs (the folders are set in InstallDirs.cmake):
# the suite's command, every program of bench_all_programs and their build
# description, the manual page compressed as Debian keeps them, the README,
# and the copyright file and changelog that Packaging.cmake writes. Nothing else (libraries, tests) is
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

if(TARGET suite_man_page)
  get_target_property(bench_man_page suite_man_page BENCH_MAN_PAGE)
  get_filename_component(bench_man_page_name "${bench_man_page}" NAME)
  set(bench_man_page_gz "${bench_doc_dir}/${bench_man_page_name}.gz")
  add_custom_command(
    OUTPUT "${bench_man_page_gz}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${bench_man_page}" "${bench_doc_dir}/${bench_man_page_name}"
    COMMAND "${BENCH_GZIP}" -9nf "${bench_doc_dir}/${bench_man_page_name}"
    DEPENDS suite_man_page "${bench_man_page}"
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(suite_man_page_gz ALL DEPENDS "${bench_man_page_gz}")
  install(FILES "${bench_man_page_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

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
