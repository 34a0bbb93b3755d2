// Hex text conversions.
#include "hex.h"

namespace crv {

namespace {
uint8_t Nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  // Any character that is not a hex digit maps to 0, so "G1" reads as the byte 0x01.
  return 0;
}
}  // namespace

void hex_to_bytes(const std::string& hex, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Digits past the end of hex read as '0': hex "A" with count 2 gives 0xA0, 0x00.
    char hi = 2 * i < hex.size() ? hex[2 * i] : '0';
    char lo = 2 * i + 1 < hex.size() ? hex[2 * i + 1] : '0';
    out[i] = static_cast<uint8_t>(Nibble(hi) << 4 | Nibble(lo));
  }
}

std::string bytes_to_hex(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex(2 * count, '0');
  for (size_t i = 0; i < count; ++i) {
    // High nibble first, in upper case: the byte 0x3C becomes "3C".
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return hex;
}

}  // namespace crv
