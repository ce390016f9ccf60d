# The Windows ZIP (cpack -G ZIP in the build directory): one folder with
# quorvelt.exe, README-windows.txt, the licence and the manual as plain text,
# each text with Windows' CR LF line ends; included by the top-level file for
# the Windows build.
install(TARGETS quorvelt RUNTIME DESTINATION .)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/README-windows.txt
               ${CMAKE_CURRENT_BINARY_DIR}/README-windows.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README-windows.txt DESTINATION .)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
               COPYONLY)
file(READ ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt quorvelt_licence)
string(REPLACE "\n" "\r\n" quorvelt_licence "${quorvelt_licence}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt "${quorvelt_licence}")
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
