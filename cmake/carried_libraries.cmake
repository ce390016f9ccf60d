# What a statically linked program carries of the libraries linked into it:
# which Debian package holds each library, and the library's copyright
# holders and licence, taken from that package's own copyright file.
# Included by the files that make the Debian package and the Windows ZIP.
#
# Texts pass between these functions as plain text: lines, and paragraphs
# parted by one blank line.  quorvelt_dep5_text() sets a plain text as the
# continuation lines of a field of Debian's machine-readable copyright
# format.

# quorvelt_library_package(<archive> <var>): the archive the C++ compiler
# links for <archive> (such as libc.a) in <var>_FILE, the Debian package that
# holds it in <var>_PACKAGE, that package's source package and version in
# <var>_SOURCE and <var>_VERSION, and the text of its copyright file in
# <var>_COPYRIGHT; each empty where the machine does not tell.
function(quorvelt_library_package archive var)
  set(path "")
  set(package "")
  set(source "")
  set(version "")
  set(copyright "")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${archive}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  # A compiler that does not have the archive prints its bare name.
  if(failed OR NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    set(path "")
  else()
    file(REAL_PATH "${path}" path)
  endif()
  find_program(QUORVELT_DPKG_QUERY dpkg-query)
  mark_as_advanced(QUORVELT_DPKG_QUERY)
  if(path AND QUORVELT_DPKG_QUERY)
    execute_process(COMMAND ${QUORVELT_DPKG_QUERY} -S ${path}
                    OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
    # "libc6-dev:amd64: /usr/lib/x86_64-linux-gnu/libc.a"
    if(NOT failed AND owner MATCHES "^([^:, \n]+)(:[^:, \n]+)?: ")
      set(package "${CMAKE_MATCH_1}")
      set(qualified "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
      execute_process(COMMAND ${QUORVELT_DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}"
                      ${qualified}
                      OUTPUT_VARIABLE origin RESULT_VARIABLE failed ERROR_QUIET)
      if(NOT failed AND origin MATCHES "^([^ \n]+) ([^ \n]+)$")
        set(source "${CMAKE_MATCH_1}")
        set(version "${CMAKE_MATCH_2}")
      endif()
      if(EXISTS /usr/share/doc/${package}/copyright)
        file(READ /usr/share/doc/${package}/copyright copyright)
      endif()
    endif()
  endif()
  set(${var}_FILE "${path}" PARENT_SCOPE)
  set(${var}_PACKAGE "${package}" PARENT_SCOPE)
  set(${var}_SOURCE "${source}" PARENT_SCOPE)
  set(${var}_VERSION "${version}" PARENT_SCOPE)
  set(${var}_COPYRIGHT "${copyright}" PARENT_SCOPE)
endfunction()

# quorvelt_text_span(<text> <begin> <anchor> <end> <var>): the part of
# <text> from the first <begin> up to and with the first <end> that comes
# after <anchor> (itself after <begin>), or nothing.
function(quorvelt_text_span text begin anchor end var)
  set(span "")
  string(FIND "${text}" "${begin}" first)
  if(first GREATER -1)
    string(SUBSTRING "${text}" ${first} -1 rest)
    string(FIND "${rest}" "${anchor}" at)
    if(at GREATER -1)
      string(SUBSTRING "${rest}" ${at} -1 tail)
      string(FIND "${tail}" "${end}" last)
      if(last GREATER -1)
        string(LENGTH "${end}" length)
        math(EXPR length "${at} + ${last} + ${length}")
        string(SUBSTRING "${rest}" 0 ${length} span)
      endif()
    endif()
  endif()
  set(${var} "${span}" PARENT_SCOPE)
endfunction()

# quorvelt_plain(<text> <var>): <text> without blanks at the ends of its
# lines, its paragraphs parted by one blank line, and without the paragraphs
# that tell where a Debian system keeps a licence's full text (each of our
# targets names that place itself).
function(quorvelt_plain text var)
  string(REPLACE "\r" "" text "${text}")
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(REGEX REPLACE "[ \t]+$" "" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n\n" text "${text}")
  # (A "^" in a REGEX REPLACE matches again after each match: the text gets
  # a newline in front instead.)
  string(REGEX REPLACE "\n\n[ \t]*On Debian[^\n]*(\n[^\n]+)*" "" text "\n\n${text}")
  string(REGEX REPLACE "^\n+" "" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# quorvelt_dep5_text(<text> <var>): a plain text as the continuation lines
# of a field in Debian's machine-readable copyright format (each line
# indented by one blank, a blank line as "."), with a newline in front.
function(quorvelt_dep5_text text var)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${var} "\n ${text}" PARENT_SCOPE)
endfunction()

# quorvelt_dep5_files(<copyright> <files> <var>): from a copyright file in
# the machine-readable format, the paragraph whose Files field is <files>:
# its holders in <var>_HOLDERS (one a line), the short name of its licence
# in <var>_LICENCE and the licence's text in <var>_TEXT (from the paragraph,
# else from the licence's own paragraph), as plain text; empty where the
# file has no such paragraph.
function(quorvelt_dep5_files copyright files var)
  set(holders "")
  set(licence "")
  set(text "")
  string(FIND "${copyright}" "\nFiles: ${files}\n" at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${copyright}" ${at} -1 paragraph)
    string(FIND "${paragraph}" "\n\n" end)
    if(end GREATER -1)
      string(SUBSTRING "${paragraph}" 0 ${end} paragraph)
    endif()
    string(APPEND paragraph "\n")
    if(paragraph MATCHES "\nCopyright:[ \t]*([^\n]*\n([ \t][^\n]*\n)*)")
      string(REGEX REPLACE "\n[ \t]+" "\n" holders "${CMAKE_MATCH_1}")
      quorvelt_plain("${holders}" holders)
    endif()
    if(paragraph MATCHES "\nLicense:[ \t]*([^\n]*)\n(([ \t][^\n]*\n)*)")
      set(licence "${CMAKE_MATCH_1}")
      set(text "${CMAKE_MATCH_2}")
    endif()
    if(licence AND NOT text)
      string(FIND "${copyright}" "\nLicense: ${licence}\n " at)
      if(at GREATER -1)
        string(LENGTH "\nLicense: ${licence}" length)
        math(EXPR at "${at} + ${length}")
        string(SUBSTRING "${copyright}" ${at} -1 rest)
        if(rest MATCHES "^\n(([ \t][^\n]*\n?)+)")
          set(text "${CMAKE_MATCH_1}")
        endif()
      endif()
    endif()
    # The continuation lines as plain text: each without the blank in front
    # of it, "." lines as blank ones.
    string(REGEX REPLACE "\n[ \t]" "\n" text "\n${text}")
    string(REGEX REPLACE "\n\\.(\n|$)" "\n\\1" text "${text}")
    string(REGEX REPLACE "\n\\.(\n|$)" "\n\\1" text "${text}")
    quorvelt_plain("${text}" text)
  endif()
  set(${var}_HOLDERS "${holders}" PARENT_SCOPE)
  set(${var}_LICENCE "${licence}" PARENT_SCOPE)
  set(${var}_TEXT "${text}" PARENT_SCOPE)
endfunction()

# quorvelt_glibc_notice(<copyright> <var>): the GNU C Library's holders and
# its licence's grant (LGPL-2.1+) from the copyright file of Debian's
# libc6-dev, in <var>_HOLDERS and <var>_TEXT; a short notice of our own
# where that file says nothing we know.
function(quorvelt_glibc_notice copyright var)
  quorvelt_text_span("${copyright}" "* Most of the GNU C library is under the following copyright:"
                     "The GNU C Library is free software" "02110-1301 USA" span)
  if(span MATCHES "Copyright \\(C\\) ([^\n]*)\n.*(The GNU C Library is free software.*)$")
    set(holders "${CMAKE_MATCH_1}")
    # The file indents the notice by four blanks.
    string(REGEX REPLACE "\n    " "\n" text "${CMAKE_MATCH_2}")
    quorvelt_plain("${text}" text)
  else()
    set(holders "Free Software Foundation, Inc.")
    set(text "The GNU C Library is free software; you can redistribute it and/or
modify it under the terms of the GNU Lesser General Public License as
published by the Free Software Foundation; either version 2.1 of the
License, or (at your option) any later version.")
  endif()
  set(${var}_HOLDERS "${holders}" PARENT_SCOPE)
  set(${var}_TEXT "${text}" PARENT_SCOPE)
endfunction()

# quorvelt_gcc_runtime_notice(<copyright> <var>): the holders of GCC and the
# terms of its run-time libraries (GPL-3+ with the GCC Runtime Library
# Exception 3.1, the exception's text included) from the copyright file of
# a Debian GCC package, in <var>_HOLDERS and <var>_TEXT; a short notice of
# our own where that file says nothing we know.
function(quorvelt_gcc_runtime_notice copyright var)
  set(holders "Free Software Foundation, Inc.")
  set(text "")
  quorvelt_text_span("${copyright}" "GCC is Copyright (C)" "GCC is Copyright (C)"
                     "Free Software Foundation, Inc." years)
  string(REGEX MATCHALL "(19|20)[0-9][0-9]" years "${years}")
  if(years)
    list(GET years 0 first)
    list(GET years -1 last)
    set(holders "${first}-${last} Free Software Foundation, Inc.")
  endif()
  # Up to the end of the list of the libraries under the exception.
  quorvelt_text_span("${copyright}" "GCC is free software" " - libstdc++-v3"
                     "\n\n" terms)
  quorvelt_text_span("${copyright}" "GCC RUNTIME LIBRARY EXCEPTION" "2. No Weakening"
                     "requirements of the license of GCC." exception)
  if(terms AND exception)
    quorvelt_plain("${terms}\n\n${exception}" text)
  else()
    set(text "GCC's run-time libraries, libstdc++ and libgcc among them, are free
software under the GNU General Public License, version 3 or later, with
version 3.1 of the GCC Runtime Library Exception, which lets a program
compiled by GCC carry them under terms of its own choice:
https://www.gnu.org/licenses/gcc-exception-3.1.html")
  endif()
  set(${var}_HOLDERS "${holders}" PARENT_SCOPE)
  set(${var}_TEXT "${text}" PARENT_SCOPE)
endfunction()

# quorvelt_write_text(<file> <text>): writes <text> to <file> unless it
# holds it already (a file rewritten at every configure is installed anew by
# every install).  No ${...} or @...@ in the text is touched.
function(quorvelt_write_text file text)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${text}")
endfunction()
