# The terminfo library (Debian's libtinfo, from libncurses-dev): its header
# term.h, the static archive for the fully static program, and the shared
# library for the other link modes.  Defines Tinfo_FOUND and the imported
# targets Tinfo::static and Tinfo::shared (where each is there).
find_path(Tinfo_INCLUDE_DIR term.h)
find_library(Tinfo_STATIC_LIBRARY NAMES libtinfo.a)
find_library(Tinfo_SHARED_LIBRARY NAMES tinfo)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Tinfo
  REQUIRED_VARS Tinfo_INCLUDE_DIR Tinfo_SHARED_LIBRARY)
mark_as_advanced(Tinfo_INCLUDE_DIR Tinfo_STATIC_LIBRARY Tinfo_SHARED_LIBRARY)
if(Tinfo_FOUND)
  foreach(kind static shared)
    string(TOUPPER "${kind}" upper)
    if(Tinfo_${upper}_LIBRARY AND NOT TARGET Tinfo::${kind})
      add_library(Tinfo::${kind} UNKNOWN IMPORTED)
      set_target_properties(Tinfo::${kind} PROPERTIES
        IMPORTED_LOCATION "${Tinfo_${upper}_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${Tinfo_INCLUDE_DIR}")
    endif()
  endforeach()
endif()
