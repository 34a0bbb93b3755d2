// The fingerprint of a file: its RIPEMD-160 digest over all bytes.
#pragma once
#include <cstdint>
#include <string>

namespace crv {

// Reads the file in 1024-byte pieces. Returns 1 with the digest, or 0 when the file cannot be
// opened or read (no message: the caller keeps what it showed before).
int rmd160_file(const std::string& path, uint8_t digest[20]);

}  // namespace crv
