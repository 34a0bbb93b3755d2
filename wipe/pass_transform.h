// The data transform of a wipe pass: single DES in ECB mode under a key taken from the path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace crv {

// Encrypts data in place with DES-ECB; the key is the first 8 bytes of path (zero bytes after a
// shorter path), used as they are, weak or not. A final partial block of r bytes is encrypted
// as a block padded with zero bytes, of which the first r bytes are kept.
void WipePassTransform(uint8_t* data, size_t length, const std::string& path);

}  // namespace crv
