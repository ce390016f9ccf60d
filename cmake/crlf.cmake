# cmake -DIN=FILE -DOUT=FILE -P crlf.cmake: copies a text with LF line ends
# and gives it the CR LF line ends of Windows' text files.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
