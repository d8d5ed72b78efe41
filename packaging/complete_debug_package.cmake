# Run by CPack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# completes the -dbgsym package (.ddeb) as Debian's own are made. CPack lists
# its files in DEBIAN/md5sums by their paths on the build machine, so dpkg
# could not check them; and the package needs its documentation folder,
# which in Debian is a link to that of the package whose debug information it
# holds (and on which it depends).
foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(folder "${package_file}" DIRECTORY)
  file(GLOB ddebs "${folder}/*.ddeb")
  list(APPEND debug_packages ${ddebs})
endforeach()
list(REMOVE_DUPLICATES debug_packages)

foreach(ddeb IN LISTS debug_packages)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/debug-package-tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${ddeb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
  list(SORT files)
  set(md5sums "")
  foreach(file IN LISTS files)
    file(MD5 "${tree}/${file}" sum)
    string(APPEND md5sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${md5sums}")

  file(MAKE_DIRECTORY "${tree}/usr/share/doc")
  file(CREATE_LINK "${CPACK_BENCH_PACKAGE_NAME}" "${tree}/usr/share/doc/${CPACK_BENCH_PACKAGE_NAME}-dbgsym"
       SYMBOLIC)

  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${ddeb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
