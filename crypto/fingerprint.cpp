// File fingerprints.
#include "fingerprint.h"

#include "file.h"
#include "rmd160.h"

namespace crv {

int rmd160_file(const std::string& path, uint8_t digest[20]) {
  File in;
  if (!OpenFileRead(path, &in)) return 0;
  rmd160_context ctx;
  rmd160_init(&ctx);
  uint8_t buffer[1024];
  for (;;) {
    long n = ReadFile(in, buffer, sizeof buffer);
    // A failed read returns 0 before rmd160_final, so digest is written only after every byte is
    // fed; n == 0 marks the end of the file.
    if (n < 0) return 0;
    if (n == 0) break;
    rmd160_update(&ctx, buffer, static_cast<size_t>(n));
  }
  rmd160_final(&ctx, digest);
  return 1;
}

}  // namespace crv
