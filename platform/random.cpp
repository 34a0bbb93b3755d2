// The system's random source over getrandom.
#include "random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace crv {

int ReadSystemRandom(void* out, size_t size) {
  auto* p = static_cast<uint8_t*>(out);
  while (size > 0) {
    // getrandom may return fewer bytes than asked, so the loop advances p until size reaches zero.
    // EINTR retries the call.
    ssize_t got = getrandom(p, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    p += got;
    size -= static_cast<size_t>(got);
  }
  return 1;
}

}  // namespace crv
