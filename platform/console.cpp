// Terminal facts of stderr, for the progress bar of the terminal programs.
#include "console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace crv {

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

int StderrColumns() {
  struct winsize size = {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

}  // namespace crv
