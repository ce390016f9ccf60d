# The Windows ZIP (cpack -G ZIP in the build directory): one folder with
# quorvelt.exe, README-windows.txt, the licence and the manual as plain text,
# each text with Windows' CR LF line ends; included by the top-level file for
# the Windows build.
install(TARGETS quorvelt RUNTIME DESTINATION .)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/README-windows.txt
               ${CMAKE_CURRENT_BINARY_DIR}/README-windows.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README-windows.txt DESTINATION .)

# LICENSE.txt: quorvelt's licence, then the notices of what quorvelt.exe
# carries, linked statically: GCC's run-time libraries (libstdc++, libgcc),
# winpthreads and the mingw-w64 run-time, each with its copyright and
# licence from the copyright file of the Debian package that holds it.
include(${CMAKE_CURRENT_LIST_DIR}/carried_libraries.cmake)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE quorvelt_licence)
string(STRIP "${quorvelt_licence}" quorvelt_licence)

quorvelt_library_package(libstdc++.a quorvelt_libstdcxx)
quorvelt_library_package(libgcc.a quorvelt_libgcc)
quorvelt_library_package(libwinpthread.a quorvelt_winpthreads)
quorvelt_library_package(libmingwex.a quorvelt_crt)
quorvelt_gcc_runtime_notice("${quorvelt_libstdcxx_COPYRIGHT}" quorvelt_gcc)
quorvelt_dep5_files("${quorvelt_winpthreads_COPYRIGHT}" "mingw-w64-libraries/winpthreads/*"
                    quorvelt_winpthreads)
quorvelt_dep5_files("${quorvelt_crt_COPYRIGHT}" "*" quorvelt_crt)
if(NOT quorvelt_winpthreads_TEXT OR NOT quorvelt_crt_TEXT)
  message(FATAL_ERROR "quorvelt.exe carries winpthreads and the mingw-w64 run-time, but their "
                      "notices are not to be found in the copyright file of the package that "
                      "holds libwinpthread.a (${quorvelt_winpthreads_FILE}): is mingw-w64-x86-64-dev there?")
endif()
# Where each library comes from, as a line of its own.
function(quorvelt_origin var out)
  set(origin "")
  if(${var}_SOURCE)
    set(origin "\n    (from Debian's ${${var}_PACKAGE}, source ${${var}_SOURCE} ${${var}_VERSION})")
  endif()
  set(${out} "${origin}" PARENT_SCOPE)
endfunction()
quorvelt_origin(quorvelt_libstdcxx quorvelt_gcc_origin)
quorvelt_origin(quorvelt_winpthreads quorvelt_winpthreads_origin)
quorvelt_origin(quorvelt_crt quorvelt_crt_origin)
# "2011-2016 mingw-w64 project" as a copyright line.
function(quorvelt_copyright_lines holders out)
  string(REGEX REPLACE "\n([^\n])" "\nCopyright (c) \\1" holders "\n${holders}")
  string(SUBSTRING "${holders}" 1 -1 holders)
  set(${out} "${holders}" PARENT_SCOPE)
endfunction()
if(quorvelt_winpthreads_LICENCE MATCHES "^[Ee]xpat$")
  set(quorvelt_winpthreads_LICENCE "MIT (Expat)")
endif()
quorvelt_copyright_lines("${quorvelt_gcc_HOLDERS}" quorvelt_gcc_lines)
quorvelt_copyright_lines("${quorvelt_winpthreads_HOLDERS}" quorvelt_winpthreads_lines)
quorvelt_copyright_lines("${quorvelt_crt_HOLDERS}" quorvelt_crt_lines)
set(quorvelt_rule "----------------------------------------------------------------------")
set(quorvelt_licence "${quorvelt_licence}

${quorvelt_rule}
quorvelt.exe is linked statically: besides quorvelt's own code, under the
licence above, it carries parts of these libraries, each under its own
licence, which follows:

  - libstdc++, GCC's C++ library, and libgcc, GCC's low-level run-time
    library: GPL-3+ with the GCC Runtime Library Exception 3.1${quorvelt_gcc_origin}
  - winpthreads, the POSIX threads library of mingw-w64: ${quorvelt_winpthreads_LICENCE}${quorvelt_winpthreads_origin}
  - the mingw-w64 run-time library (the program's start-up code and the
    C library's additions to Windows' own): ${quorvelt_crt_LICENCE}${quorvelt_crt_origin}

${quorvelt_rule}
libstdc++ and libgcc

${quorvelt_gcc_lines}

${quorvelt_gcc_TEXT}

The GNU General Public License, version 3, in full:
https://www.gnu.org/licenses/gpl-3.0.txt

${quorvelt_rule}
winpthreads

${quorvelt_winpthreads_lines}

${quorvelt_winpthreads_TEXT}

${quorvelt_rule}
the mingw-w64 run-time library

${quorvelt_crt_lines}

${quorvelt_crt_TEXT}
")
string(REPLACE "\n" "\r\n" quorvelt_licence "${quorvelt_licence}")
quorvelt_write_text(${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt "${quorvelt_licence}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)

# The Windows manual page set as plain text, its tables by tbl, without the
# terminal's bold and underline and without hyphenation (a word cut by
# U+2010 reads badly in a text editor), where groff is at hand; else the
# page's source.  The text is UTF-16 LE with its byte order mark, which
# Notepad, type and more read right in any code page (in a console, UTF-8
# without one shows each umlaut as two wrong signs).
set(QUORVELT_WINDOWS_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/man/quorvelt-windows.1)
find_program(QUORVELT_GROFF groff)
find_program(QUORVELT_ICONV iconv)
if(QUORVELT_GROFF)
  if(NOT QUORVELT_ICONV)
    message(STATUS "No iconv: the manual in the ZIP is UTF-8, which type and more misread")
  endif()
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/quorvelt-manual.txt
    COMMAND ${QUORVELT_GROFF} -t -man -Tutf8 -rHY=0 -P-c -P-b -P-u -P-o
            ${QUORVELT_WINDOWS_PAGE} > quorvelt-manual-lf.txt
    COMMAND ${CMAKE_COMMAND} -DIN=quorvelt-manual-lf.txt -DOUT=quorvelt-manual.txt
            "-DICONV=${QUORVELT_ICONV}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_text.cmake
    DEPENDS ${QUORVELT_WINDOWS_PAGE} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_text.cmake
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  add_custom_target(quorvelt_manual ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/quorvelt-manual.txt)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorvelt-manual.txt DESTINATION .)
else()
  install(FILES ${QUORVELT_WINDOWS_PAGE} DESTINATION . RENAME quorvelt-manual.txt)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorvelt)
set(CPACK_PACKAGE_VENDOR "quorvelt developers")
set(CPACK_PACKAGE_FILE_NAME "quorvelt-${PROJECT_VERSION}-windows-x86_64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
include(CPack)
