# `cmake --build build --target package` makes a Debian package of what
# Install.cmake installs, under /usr, and a -dbgsym package (.ddeb) with the
# debug information of its binaries, which the package holds stripped.
# dpkg-shlibdeps (dpkg-dev) reads the shared libraries that the programs link
# and declares their packages as Depends (libc6, libstdc++6, libgcc-s1,
# libx11-6 for the windowed programs, libxtst6 for the suite, which clicks
# their Start buttons, libsqlite3-0 for its results store and libpq5 for a
# shared store on a PostgreSQL server). The package that users get is built with
# -DBENCH_HARDENING=ON (Hardening.cmake).

# The Debian revision of the package, after the project's version. The documents
# below go to bench_doc_dir of the build tree and are compressed by
# bench_compressed_document (Install.cmake), as the manual page is.
set(BENCH_PACKAGE_RELEASE 1)

# The copyright file in Debian's machine-readable format, with the licence
# text of LICENSE (from its first paragraph after the copyright line), each
# line indented by one blank and an empty line written as " .".
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" license_lines)
set(BENCH_LICENSE_TEXT "")
set(in_text OFF)
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Permission is hereby granted")
    set(in_text ON)
  endif()
  if(in_text)
    if(line STREQUAL "")
      string(APPEND BENCH_LICENSE_TEXT " .\n")
    else()
      string(APPEND BENCH_LICENSE_TEXT " ${line}\n")
    endif()
  endif()
endforeach()
if(NOT in_text)
  message(FATAL_ERROR "LICENSE holds no \"Permission is hereby granted\" paragraph")
endif()
string(STRIP "${BENCH_LICENSE_TEXT}" BENCH_LICENSE_TEXT)
string(PREPEND BENCH_LICENSE_TEXT " ")
configure_file("${PROJECT_SOURCE_DIR}/packaging/copyright.in" "${bench_doc_dir}/copyright" @ONLY)

# The Debian changelog, whose newest entry must name the package's version.
file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/changelog.in" changelog_head LIMIT_COUNT 1)
set(package_version "${PROJECT_VERSION}-${BENCH_PACKAGE_RELEASE}")
if(NOT changelog_head MATCHES "^${BENCH_PACKAGE_NAME} \\(([^)]*)\\) ")
  message(FATAL_ERROR "packaging/changelog.in does not begin with an entry of ${BENCH_PACKAGE_NAME}")
elseif(NOT CMAKE_MATCH_1 STREQUAL package_version)
  message(FATAL_ERROR "The newest entry of packaging/changelog.in is version ${CMAKE_MATCH_1}, "
                      "the package's version is ${package_version}: add an entry")
endif()
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${bench_doc_dir}/changelog.Debian" @ONLY)
bench_compressed_document(package_changelog "${bench_doc_dir}/changelog.Debian")
install(FILES "${bench_doc_dir}/copyright" "${bench_doc_dir}/changelog.Debian.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# lintian's overrides, each with the reason in the file.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides"
  DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" RENAME "${BENCH_PACKAGE_NAME}")

# A Debian package installs under /usr; the manual page names the folders
# under the prefix that the build is configured for.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "The Debian package installs under /usr, but this build's manual page names the folders under "
                 "${CMAKE_INSTALL_PREFIX}: configure with -DCMAKE_INSTALL_PREFIX=/usr (as the preset package does) "
                 "for a package to ship")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${BENCH_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${BENCH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small CPU benchmark programs and a runner that checks and times them")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Eleven small programs time two fixed workloads: a counting loop in nine builds
and naive recursive fibonacci(40). The command '${BENCH_COMMAND_NAME}'
runs the eight console programs one after another, checks each report against
the workload's known results and prints a table of their times; it runs the
three windowed programs on the user's display or on a private Xvfb server,
clicks their Start button and reads their report off the window.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${BENCH_PACKAGE_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Strip the binaries and keep their debug information, by build id, in the
# -dbgsym package, which gdb finds under /usr/lib/debug/.build-id.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_BENCH_PACKAGE_NAME "${BENCH_PACKAGE_NAME}")
set(CPACK_BENCH_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/remove_comment_sections.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/complete_debug_package.cmake")
# Folders as Debian has them whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The private display on which the suite runs the windowed programs when no
# DISPLAY is set (without it they are skipped), and the core fonts that Xvfb
# draws their text with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xvfb, xfonts-base")

# `package_source`: the sources without build folders and git's files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git(/|$)" "/build[^/]*/" "/_CPack_Packages/")

include(CPack)
