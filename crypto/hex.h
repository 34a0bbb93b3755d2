// Hex text for keys and initialisation vectors: two digits per byte, high nibble first, upper
// case when written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace crv {

// Fills count bytes from the first 2 x count digits of hex. Digits of either case are taken;
// any other character, and any digit missing from a short text, counts as 0.
void hex_to_bytes(const std::string& hex, uint8_t* out, size_t count);
std::string bytes_to_hex(const uint8_t* bytes, size_t count);

}  // namespace crv
