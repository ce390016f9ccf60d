# The Windows ZIP (cpack -G ZIP in the build directory): one folder with
# quorvelt.exe, the README, the licence and the manual as plain text,
# included by the top-level file for the Windows build.
install(TARGETS quorvelt RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# The manual page set as plain UTF-8 text, without the terminal's bold and
# underline and without hyphenation (a word cut by U+2010 reads badly in a
# text editor), where groff is at hand; else the page's source.
set(QUORVELT_MAN_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/man/quorvelt.1)
find_program(QUORVELT_GROFF groff)
if(QUORVELT_GROFF)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/quorvelt-manual.txt
    COMMAND ${QUORVELT_GROFF} -man -Tutf8 -rHY=0 -P-c -P-b -P-u -P-o ${QUORVELT_MAN_PAGE}
            > quorvelt-manual.txt
    DEPENDS ${QUORVELT_MAN_PAGE}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  add_custom_target(quorvelt_manual ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/quorvelt-manual.txt)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorvelt-manual.txt DESTINATION .)
else()
  install(FILES ${QUORVELT_MAN_PAGE} DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorvelt)
set(CPACK_PACKAGE_VENDOR "quorvelt developers")
set(CPACK_PACKAGE_FILE_NAME "quorvelt-${PROJECT_VERSION}-windows-x86_64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
include(CPack)
