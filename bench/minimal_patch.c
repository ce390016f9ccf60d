/* The least a program can do for the same job: open the image named on the
 * command line, write 00 01 02 at offset 73215 and close it.  No dialogue,
 * no checks beyond the system calls' results.  With -DWITH_FSYNC it also
 * flushes the file to stable storage before closing, as quorvelt does. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static const unsigned char bytes[3] = {0, 1, 2};
  const char* path = argc > 1 ? argv[1] : "u4c-brit.d64";
  int fd = open(path, O_WRONLY);
  if (fd < 0) return 1;
  if (pwrite(fd, bytes, sizeof bytes, 73215) != (ssize_t)sizeof bytes) return 1;
#ifdef WITH_FSYNC
  if (fsync(fd) != 0) return 1;
#endif
  return close(fd) == 0 ? 0 : 1;
}
