# Run by cpack once it has made the Debian package: adds the Built-Using
# field (CPACK_QUORVELT_BUILT_USING), which cpack has no variable for, to
# the package's control file, and packs the package again with dpkg-deb.
find_program(QUORVELT_DPKG_DEB dpkg-deb)
if(NOT QUORVELT_DPKG_DEB)
  message(FATAL_ERROR "dpkg-deb (package dpkg) is needed to write Built-Using into the package")
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${QUORVELT_DPKG_DEB} --raw-extract "${deb}" "${tree}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not unpack ${deb}")
  endif()
  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "\nBuilt-Using:")
    # After the fields on relations, before the description (the last).
    string(REPLACE "\nDescription:" "\nBuilt-Using: ${CPACK_QUORVELT_BUILT_USING}\nDescription:"
           control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()
  file(REMOVE "${deb}")
  execute_process(COMMAND ${QUORVELT_DPKG_DEB} --root-owner-group --build "${tree}" "${deb}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not pack ${deb} again")
  endif()
endforeach()
