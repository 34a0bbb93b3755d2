// The operating system's random source.
#pragma once
#include <cstddef>

namespace crv {

// Fills size bytes from getrandom. Returns 1, or 0 with errno set when the source fails.
int ReadSystemRandom(void* out, size_t size);

}  // namespace crv
