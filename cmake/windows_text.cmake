# cmake -DIN=FILE -DOUT=FILE [-DICONV=PROGRAM] -P windows_text.cmake: copies
# a UTF-8 text with LF line ends as a text that Notepad and the console's
# type and more all read right: CR LF line ends, and UTF-16 LE with its
# byte order mark (by iconv; CMake's strings hold no NUL byte).  Without
# ICONV, UTF-8 with its byte order mark, which Notepad still reads right.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)  # U+FEFF in UTF-8
if(NOT ICONV)
  file(WRITE "${OUT}" "${byte_order_mark}${text}")
  return()
endif()
file(WRITE "${OUT}.utf8" "${byte_order_mark}${text}")
execute_process(COMMAND "${ICONV}" -f UTF-8 -t UTF-16LE
                INPUT_FILE "${OUT}.utf8" OUTPUT_FILE "${OUT}" RESULT_VARIABLE failed)
file(REMOVE "${OUT}.utf8")
if(failed)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${ICONV} could not turn ${IN} into UTF-16")
endif()
