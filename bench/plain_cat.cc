// The history view's peer in a cross build, where the host's cat is not
// built for the emulated machine: standard input to standard output in
// 128 KiB reads and writes, as cat copies into a pipe.
// Usage: plain_cat <FILE
#include <unistd.h>

#include <cerrno>

int main() {
  static char buffer[128 * 1024];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? 0 : 1;
    for (ssize_t done = 0; done < n;) {
      ssize_t written = write(STDOUT_FILENO, buffer + done, static_cast<size_t>(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return 1;
      done += written;
    }
  }
}
