# The page's build with emscripten (emcmake cmake -S . -B build-web).
#
# Exceptions are off in emscripten unless every object and every link asks
# for them; the JS-based ones are used, as the wasm ones do not work with
# Asyncify, which lets the program wait for a key in the page's event loop.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# An optimised link runs emscripten's JS optimiser under node, which finds
# Debian's acorn only through NODE_PATH: the link is started with it.
set(QUORVELT_NODE_PATH /usr/share/nodejs CACHE PATH "Where node finds acorn for emscripten's links")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${QUORVELT_NODE_PATH})

# node runs what emscripten made for it (the tests); without
# --no-experimental-fetch node 20 refuses emscripten's loader.
find_program(QUORVELT_NODE NAMES nodejs node REQUIRED)
set(QUORVELT_NODE_COMMAND ${QUORVELT_NODE} --no-experimental-fetch)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVELT_NODE_COMMAND})

set(QUORVELT_PAGE_DIR ${PROJECT_SOURCE_DIR}/src/platform/web/page)

# Links target as the program's wasm with its JS loader in one file, and
# puts it with the page's HTML, CSS and JS into one HTML file, quorvelt.html
# beside the target, which runs from file:// and from any static host, and
# the header lines for such a host beside it (quorvelt-headers.txt).
function(quorvelt_web_page target)
  target_link_options(${target} PRIVATE
    -Os
    -sMODULARIZE=1 -sEXPORT_NAME=createQuorvelt
    -sSINGLE_FILE=1 -sENVIRONMENT=web
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
    -sFILESYSTEM=0 -sDYNAMIC_EXECUTION=0
    -sALLOW_MEMORY_GROWTH=1
    -sEXPORTED_FUNCTIONS=_quorvelt_run,_quorvelt_check_name
    -sEXPORTED_RUNTIME_METHODS=ccall)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  file(GLOB page_parts CONFIGURE_DEPENDS ${QUORVELT_PAGE_DIR}/*)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${page_parts})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${QUORVELT_NODE_COMMAND} ${QUORVELT_PAGE_DIR}/make_page.js
            $<TARGET_FILE:${target}> ${CMAKE_CURRENT_BINARY_DIR}/quorvelt.html
    COMMENT "The page: quorvelt.html"
    VERBATIM)
endfunction()
