# What `cmake --install` installs (the folders are set in InstallDirs.cmake):
# the suite, every program of bench_all_programs, the man page and the README.
# Nothing else (libraries, tests) is installed.
if(TARGET suite)
  install(TARGETS suite RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

get_target_property(bench_programs bench_all_programs MANUALLY_ADDED_DEPENDENCIES)
install(TARGETS ${bench_programs} RUNTIME DESTINATION "${BENCH_INSTALL_PROGRAMDIR}")

if(TARGET suite_man_page)
  get_target_property(bench_man_page suite_man_page BENCH_MAN_PAGE)
  install(FILES "${bench_man_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
