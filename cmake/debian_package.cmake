# The Linux install tree and the Debian package (cpack -G DEB), included by
# the top-level file for every build but the Windows one.
include(GNUInstallDirs)
# Before any file: which folders the install creates, for the uninstall
# (below) to remove again.
set(QUORVELT_INSTALL_FOLDERS ${CMAKE_CURRENT_BINARY_DIR}/install_folders.txt)
install(CODE "set(QUORVELT_FOLDERS_FILE \"${QUORVELT_INSTALL_FOLDERS}\")
set(QUORVELT_FOLDERS \"${CMAKE_INSTALL_BINDIR};${CMAKE_INSTALL_MANDIR}/man1;${CMAKE_INSTALL_DOCDIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/install_folders.cmake\")")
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
# LICENSE so that both always carry the same terms, with the notices of the
# libraries linked into the program.
include(${CMAKE_CURRENT_LIST_DIR}/carried_libraries.cmake)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE quorvelt_licence)
if(NOT quorvelt_licence MATCHES "Copyright \\(c\\) ([^\n]*)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) ...' before its terms")
endif()
set(quorvelt_holder "${CMAKE_MATCH_1}")
quorvelt_plain("${CMAKE_MATCH_2}" quorvelt_terms)
quorvelt_dep5_text("${quorvelt_terms}" quorvelt_terms)

# What the program carries: in the fully static link the C library and
# GCC's run-time libraries, in the static-runtime link these last only, and
# libtinfo where its archive is linked in.  Each is named with the Debian
# package it comes from.  For each one, quorvelt_carried gets its lines of
# the program's Comment, quorvelt_carried_holders its holders and
# quorvelt_carried_licences its licence's short name; quorvelt_carried_texts
# gets the licences' own paragraphs.
set(quorvelt_carried "")
set(quorvelt_carried_holders "${quorvelt_holder}")
set(quorvelt_carried_licences "Expat")
set(quorvelt_carried_texts "")
set(quorvelt_built_using "")
# quorvelt_carried_from(<var> <line> [<more lines>]): the library's line of
# the comment, with the Debian package it comes from.
function(quorvelt_carried_from var what)
  foreach(line IN LISTS ARGN)
    string(APPEND what "\n    ${line}")
  endforeach()
  if(${var}_SOURCE)
    string(APPEND what "\n    from Debian's ${${var}_PACKAGE} (source ${${var}_SOURCE} ${${var}_VERSION})")
  endif()
  set(quorvelt_carried "${quorvelt_carried}\n  - ${what}" PARENT_SCOPE)
endfunction()
if(quorvelt_link_mode STREQUAL "static")
  quorvelt_library_package(libc.a quorvelt_glibc)
  quorvelt_glibc_notice("${quorvelt_glibc_COPYRIGHT}" quorvelt_glibc)
  quorvelt_carried_from(quorvelt_glibc "the GNU C Library (glibc): LGPL-2.1+"
                        "(some of its parts are under other free licences, which"
                        "/usr/share/doc/libc6/copyright lists)")
  string(APPEND quorvelt_carried_holders "\n${quorvelt_glibc_HOLDERS} (glibc)")
  string(APPEND quorvelt_carried_licences " and LGPL-2.1+")
  quorvelt_dep5_text("${quorvelt_glibc_TEXT}

On Debian systems, the complete text of the GNU Lesser General Public
License version 2.1 is in /usr/share/common-licenses/LGPL-2.1." quorvelt_text)
  string(APPEND quorvelt_carried_texts "\nLicense: LGPL-2.1+${quorvelt_text}\n")
  # The LGPL asks that the library's source goes with a program that
  # carries it: the package names the source it was built with.
  if(quorvelt_glibc_SOURCE)
    set(quorvelt_built_using "${quorvelt_glibc_SOURCE} (= ${quorvelt_glibc_VERSION})")
  endif()
endif()
if(quorvelt_link_mode MATCHES "^static")
  quorvelt_library_package(libstdc++.a quorvelt_libstdcxx)
  quorvelt_library_package(libgcc.a quorvelt_libgcc)
  quorvelt_gcc_runtime_notice("${quorvelt_libstdcxx_COPYRIGHT}" quorvelt_gcc)
  quorvelt_carried_from(quorvelt_libstdcxx
                        "libstdc++, GCC's C++ library: GPL-3+ with GCC-exception-3.1"
                        "(the GCC Runtime Library Exception 3.1)")
  quorvelt_carried_from(quorvelt_libgcc
                        "libgcc, GCC's low-level run-time library: under the same terms")
  string(APPEND quorvelt_carried_holders "\n${quorvelt_gcc_HOLDERS} (libstdc++, libgcc)")
  string(APPEND quorvelt_carried_licences " and GPL-3+ with GCC-exception-3.1")
  quorvelt_dep5_text("${quorvelt_gcc_TEXT}

On Debian systems, the complete text of the GNU General Public License
version 3 is in /usr/share/common-licenses/GPL-3." quorvelt_text)
  string(APPEND quorvelt_carried_texts "\nLicense: GPL-3+ with GCC-exception-3.1${quorvelt_text}\n")
endif()
if(QUORVELT_TINFO STREQUAL "Tinfo::static")
  quorvelt_library_package(libtinfo.a quorvelt_tinfo)
  if(NOT quorvelt_tinfo_COPYRIGHT AND EXISTS /usr/share/doc/libtinfo6/copyright)
    file(READ /usr/share/doc/libtinfo6/copyright quorvelt_tinfo_COPYRIGHT)
  endif()
  quorvelt_dep5_files("${quorvelt_tinfo_COPYRIGHT}" "*" quorvelt_ncurses)
  if(NOT quorvelt_ncurses_TEXT)
    # Not Debian's ncurses: its notice is in its own sources.
    set(quorvelt_ncurses_HOLDERS "Free Software Foundation, Inc.\nThomas E. Dickey")
    set(quorvelt_ncurses_LICENCE "X11")
    set(quorvelt_ncurses_TEXT "ncurses is under the X11 licence (an MIT licence), as the file
COPYING of its sources gives it:
https://invisible-island.net/ncurses/ncurses-license.html")
  endif()
  quorvelt_carried_from(quorvelt_tinfo
                        "libtinfo, the terminfo library of ncurses: ${quorvelt_ncurses_LICENCE}")
  string(REPLACE "\n" " (libtinfo)\n" quorvelt_ncurses_HOLDERS "${quorvelt_ncurses_HOLDERS}")
  string(APPEND quorvelt_carried_holders "\n${quorvelt_ncurses_HOLDERS} (libtinfo)")
  string(APPEND quorvelt_carried_licences " and ${quorvelt_ncurses_LICENCE}")
  quorvelt_dep5_text("${quorvelt_ncurses_TEXT}" quorvelt_text)
  string(APPEND quorvelt_carried_texts "\nLicense: ${quorvelt_ncurses_LICENCE}${quorvelt_text}\n")
endif()

if(quorvelt_carried)
  # A Files paragraph for the program, wherever it is installed (the
  # package has it as usr/bin/quorvelt): its own code and what it carries.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    string(REGEX REPLACE "^/+" "" quorvelt_program "${CMAKE_INSTALL_BINDIR}/quorvelt")
  else()
    set(quorvelt_program "*/${CMAKE_INSTALL_BINDIR}/quorvelt")
  endif()
  quorvelt_dep5_text("Besides quorvelt's own code (Expat), the program carries parts of
these libraries, linked into it statically, each under its own
licence:${quorvelt_carried}" quorvelt_comment)
  string(REPLACE "\n" "\n           " quorvelt_carried_holders "${quorvelt_carried_holders}")
  set(quorvelt_program_files "
Files: ${quorvelt_program}
Copyright: ${quorvelt_carried_holders}
License: ${quorvelt_carried_licences}
Comment:${quorvelt_comment}
")
else()
  set(quorvelt_program_files "")
endif()
quorvelt_write_text(${CMAKE_CURRENT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quorvelt

Files: *
Copyright: ${quorvelt_holder}
License: Expat
${quorvelt_program_files}
License: Expat${quorvelt_terms}
${quorvelt_carried_texts}")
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
# The overrides that apply to this build: lintian reports an override left
# unused.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides quorvelt_overrides)
set(quorvelt_unused "")
if(NOT quorvelt_link_mode STREQUAL "static")
  list(APPEND quorvelt_unused statically-linked-binary)
endif()
if(NOT QUORVELT_TINFO STREQUAL "Tinfo::static")
  list(APPEND quorvelt_unused embedded-library)
endif()
foreach(tag IN LISTS quorvelt_unused)
  string(REGEX REPLACE "\n\n(#[^\n]*\n)*quorvelt: ${tag} [^\n]*\n" "\n\n"
         quorvelt_overrides "${quorvelt_overrides}")
endforeach()
quorvelt_write_text(${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides "${quorvelt_overrides}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME quorvelt COMPONENT debian EXCLUDE_FROM_ALL)

# The packaged program stripped as dh_strip strips it, without the
# compiler's notes (.comment, .note) too: they change nothing in a run.
# cpack strips it before (CPACK_STRIP_FILES); the install tree keeps what
# cmake --install --strip leaves.
if(CMAKE_STRIP)
  install(CODE "
    set(quorvelt_program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvelt\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\${quorvelt_program}\" RESULT_VARIABLE quorvelt_failed)
    if(quorvelt_failed)
      message(FATAL_ERROR \"strip failed on \${quorvelt_program}\")
    endif()"
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# Uninstalling (cmake --build build --target uninstall): the files of the
# last install, by its manifest, then the folders that it created or that
# are quorvelt's alone, once they are empty.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_CURRENT_BINARY_DIR}/install_manifest.txt
          -DFOLDERS=${QUORVELT_INSTALL_FOLDERS} -DOWN=${CMAKE_INSTALL_DOCDIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  VERBATIM)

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
# The source packages of the libraries whose licence asks for their source
# beside a program that carries them, in the package's Built-Using field,
# which cpack cannot write: a script adds it to the package it made.
if(quorvelt_built_using)
  set(CPACK_QUORVELT_BUILT_USING "${quorvelt_built_using}")
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian_built_using.cmake)
endif()
find_program(QUORVELT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVELT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(quorvelt_link_mode STREQUAL "static-runtime")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
elseif(quorvelt_link_mode STREQUAL "dynamic")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
