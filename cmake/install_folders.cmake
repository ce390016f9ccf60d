# Part of every install of the whole tree (cmake --install), before its
# files: notes in QUORVELT_FOLDERS_FILE which of the folders the install
# writes into (QUORVELT_FOLDERS, relative to the prefix), and which of
# their parents, are not there yet, so that the uninstall removes those it
# leaves empty: on Debian, /usr/local has no share/doc or share/man/man1
# until a program puts them there.  An install into a prefix that an
# earlier one had created folders in keeps that one's notes.
if(CMAKE_INSTALL_COMPONENT)
  # cpack's installs of single parts, into a folder of its own.
  return()
endif()
set(quorvelt_prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
cmake_path(ABSOLUTE_PATH quorvelt_prefix NORMALIZE)
string(REGEX REPLACE "(.)/+$" "\\1" quorvelt_prefix "${quorvelt_prefix}")
set(quorvelt_created "")
if(EXISTS "${QUORVELT_FOLDERS_FILE}")
  file(STRINGS "${QUORVELT_FOLDERS_FILE}" quorvelt_noted)
  foreach(quorvelt_folder IN LISTS quorvelt_noted)
    string(FIND "${quorvelt_folder}" "${quorvelt_prefix}/" quorvelt_at)
    if(quorvelt_at EQUAL 0 AND IS_DIRECTORY "${quorvelt_folder}")
      list(APPEND quorvelt_created "${quorvelt_folder}")
    endif()
  endforeach()
endif()
foreach(quorvelt_folder IN LISTS QUORVELT_FOLDERS)
  if(IS_ABSOLUTE "${quorvelt_folder}")
    continue()
  endif()
  set(quorvelt_folder "${quorvelt_prefix}/${quorvelt_folder}")
  cmake_path(NORMAL_PATH quorvelt_folder)
  string(REGEX REPLACE "(.)/+$" "\\1" quorvelt_folder "${quorvelt_folder}")
  while(NOT EXISTS "${quorvelt_folder}" AND NOT quorvelt_folder STREQUAL quorvelt_prefix)
    list(APPEND quorvelt_created "${quorvelt_folder}")
    get_filename_component(quorvelt_folder "${quorvelt_folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES quorvelt_created)
list(JOIN quorvelt_created "\n" quorvelt_created)
file(WRITE "${QUORVELT_FOLDERS_FILE}" "${quorvelt_created}\n")
