// SecureZero over the C library's explicit_bzero.
#include "secure.h"

#include <string.h>

void SecureZero(void* data, size_t size) {
  explicit_bzero(data, size);
}
