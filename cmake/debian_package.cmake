# The Linux install tree and the Debian package (cpack -G DEB), included by
# the top-level file for every build but the Windows one.
include(GNUInstallDirs)
install(TARGETS quorvelt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page, compressed as Debian installs manual pages.
set(QUORVELT_MAN_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/man/quorvelt.1)
find_program(QUORVELT_GZIP gzip)
if(QUORVELT_GZIP)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/quorvelt.1.gz
    COMMAND ${QUORVELT_GZIP} -9 -n -c ${QUORVELT_MAN_PAGE} > quorvelt.1.gz
    DEPENDS ${QUORVELT_MAN_PAGE}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  add_custom_target(quorvelt_man ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/quorvelt.1.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorvelt.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${QUORVELT_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The licence in Debian's machine-readable copyright format, made from
# LICENSE so that both always carry the same terms.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE quorvelt_licence)
if(NOT quorvelt_licence MATCHES "Copyright \\(c\\) ([^\n]*)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) ...' before its terms")
endif()
set(quorvelt_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" quorvelt_terms)
string(REPLACE "\n\n" "\n.\n" quorvelt_terms "${quorvelt_terms}")
string(REPLACE "\n" "\n " quorvelt_terms "${quorvelt_terms}")
# A program with libtinfo linked into it carries its notice too, taken from
# the library's own copyright file.
set(quorvelt_embedded "")
set(quorvelt_tinfo_copyright /usr/share/doc/libtinfo6/copyright)
if(QUORVELT_TINFO STREQUAL "Tinfo::static" AND EXISTS ${quorvelt_tinfo_copyright})
  file(READ ${quorvelt_tinfo_copyright} quorvelt_tinfo_text)
  if(quorvelt_tinfo_text MATCHES "\nFiles: \\*\n(Copyright: [^\n]*(\n [^\n]*)*)\nLicense: ([^\n]*)\n")
    set(quorvelt_tinfo_holders "${CMAKE_MATCH_1}")
    set(quorvelt_tinfo_licence "${CMAKE_MATCH_3}")
    string(REGEX REPLACE "[][.*+?^$()]" "\\\\\\0" quorvelt_escaped "${quorvelt_tinfo_licence}")
    if(quorvelt_tinfo_text MATCHES "\nLicense: ${quorvelt_escaped}\n(( [^\n]*\n)+)")
      set(quorvelt_embedded "
Files: ncurses/*
Comment: usr/bin/quorvelt has the terminfo library of ncurses (libtinfo)
 linked into it.
${quorvelt_tinfo_holders}
License: ${quorvelt_tinfo_licence}
${CMAKE_MATCH_1}")
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quorvelt

Files: *
Copyright: ${quorvelt_holder}
License: Expat
 ${quorvelt_terms}
${quorvelt_embedded}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Only in the Debian package: its changelog and the lintian overrides.  The
# newest entry of the changelog names the package's version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(QUORVELT_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.Debian)
file(STRINGS ${QUORVELT_CHANGELOG} quorvelt_newest LIMIT_COUNT 1)
if(NOT quorvelt_newest MATCHES "^quorvelt \\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
  message(FATAL_ERROR "packaging/changelog.Debian begins with '${quorvelt_newest}', "
                      "not with the version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
if(QUORVELT_GZIP)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
    COMMAND ${QUORVELT_GZIP} -9 -n -c ${QUORVELT_CHANGELOG} > changelog.Debian.gz
    DEPENDS ${QUORVELT_CHANGELOG}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  add_custom_target(quorvelt_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
endif()
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME quorvelt COMPONENT debian EXCLUDE_FROM_ALL)

# Packages: cpack -G DEB in the build directory; the package holds what a
# plain install holds, and the debian parts.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_CURRENT_BINARY_DIR};quorvelt;Unspecified;/"
    "${CMAKE_CURRENT_BINARY_DIR};quorvelt;debian;/")
set(QUORVELT_MAINTAINER "quorvelt developers <quorvelt@users.noreply.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_PACKAGE_NAME quorvelt)
set(CPACK_PACKAGE_VENDOR "quorvelt developers")
set(CPACK_PACKAGE_CONTACT "${QUORVELT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "patch the britannia disk image of Ultima IV for the Commodore 64")
set(CPACK_PACKAGE_DESCRIPTION
    "quorvelt asks for the path of the D64 image of the Ultima IV britannia
disk, proves that the file exists and writes the bytes 00 01 02 at the
offsets 73215 to 73217. Its dialogue, line editor, file rules and German
error reports are those of the DOS tool it replaces.")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVELT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(QUORVELT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVELT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(quorvelt_link_mode STREQUAL "static-runtime")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
elseif(quorvelt_link_mode STREQUAL "dynamic")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
