// The key set's index table, key forms, sealing, key check and random key bytes.
#include "keyset.h"

#include <cctype>

#include "ciphers.h"
#include "des.h"
#include "hex.h"
#include "host.h"
#include "random.h"
#include "secure.h"
#include "status.h"
#include "string_table.h"

namespace crv {

namespace {
// Indexed directly by key index 1 to 9. Entry 0 stands for no encryption, so KeyLength can index
// without subtracting 1.
constexpr size_t kIndexLength[kKeyIndexCount + 1] = {0, 8, 8, 8, 16, 16, 24, 24, 56, 56};

// Two-key EDE of each 8-byte block of data, in place.
void SealBlocks(const MasterKey& master, uint8_t* data, size_t size, bool seal) {
  des_key_schedule k1, k2;
  des_set_key2(master.bytes, &k1, &k2);
  // Only whole 8-byte blocks are processed. TransformKey passes only sizes that are multiples of
  // 8.
  if (seal)
    des3_ede_encrypt_n(data, data, size / 8, &k1, &k2);
  else
    des3_ede_decrypt_n(data, data, size / 8, &k1, &k2);
  // The schedules are derived from the master key, so they are wiped before return.
  SecureZero(&k1, sizeof k1);
  SecureZero(&k2, sizeof k2);
}

int TransformKey(const MasterKey& master, const std::string& in, std::string* out, bool seal) {
  size_t size = in.size() / 2;
  // Needs a non-zero multiple of 8 bytes as hex. For example, 32 digits give size 16, which is two
  // blocks, while 24 digits give 12 bytes and return 0 with *out untouched.
  if (size == 0 || size % 8 != 0 || !IsHexKey(in, in.size())) return 0;
  std::string bytes(size, '\0');
  auto* data = reinterpret_cast<uint8_t*>(bytes.data());
  hex_to_bytes(in, data, size);
  SealBlocks(master, data, size, seal);
  *out = bytes_to_hex(data, size);
  // Clears the working bytes, which hold either the plain key or the sealed key.
  SecureZero(bytes.data(), bytes.size());
  return 1;
}
}  // namespace

// Index 3 is shared by the two IV slots, so both hold keys of KeyLength(3) = 8 bytes.
const KeySetSlot kKeySetSlots[kKeySetSize] = {
    {"DES  ECB", 1},     {"DES  CBC", 2},     {"DES  IV", 3},      {"DES3 ECB EDE", 4},
    {"DES3 CBC EDE", 5}, {"DES3 ECB EEE", 6}, {"DES3 CBC EEE", 7}, {"BF   IV", 3},
    {"BF   ECB", 8},     {"BF   CBC", 9},
};

size_t KeyLength(int index) {
  return index >= 1 && index <= kKeyIndexCount ? kIndexLength[index] : 0;
}

unsigned KeyCaption(int index) {
  return index >= 1 && index <= kKeyIndexCount ? 1830u + static_cast<unsigned>(index) : 0;
}

int KeyIndexOf(CipherType type, CipherMode mode, CipherOrder order) {
  const CipherInfo* cipher = FindCipher(type, mode, order);
  // A combination that FindCipher does not return also yields 0, the same value as no encryption.
  return cipher ? cipher->key_index : 0;
}

int KeySlotOfIndex(int index) {
  if (index < 1 || index > kKeyIndexCount) return -1;
  // The scan returns the first match, so index 3 yields slot 2, "DES  IV", and never slot 7.
  for (size_t slot = 0; slot < kKeySetSize; ++slot)
    if (kKeySetSlots[slot].index == index) return static_cast<int>(slot);
  return -1;
}

bool IsHexKey(const std::string& text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string TextKeyToHex(const std::string& text, size_t length) {
  std::string bytes(length, '\0');
  // copy takes at most length characters. A shorter text leaves the trailing zero bytes: "ab" with
  // length 8 gives "6162000000000000".
  text.copy(bytes.data(), length);
  std::string hex = bytes_to_hex(reinterpret_cast<const uint8_t*>(bytes.data()), length);
  SecureZero(bytes.data(), bytes.size());
  return hex;
}

std::string HexKeyDigits(const std::string& digits, size_t length) {
  std::string hex = digits.substr(0, 2 * length);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Pads a short input with '0' digits, and leaves the text unchanged when substr already gave 2 x
  // length digits.
  hex.resize(2 * length, '0');
  return hex;
}

std::string HexKeyToText(const std::string& hex, size_t length) {
  std::string bytes(length, '\0');
  hex_to_bytes(hex, reinterpret_cast<uint8_t*>(bytes.data()), length);
  // c_str() ends the text at the first zero byte, even when later bytes are non-zero. For example,
  // bytes 41 00 42 give "A".
  std::string text(bytes.c_str());
  SecureZero(bytes.data(), bytes.size());
  return text;
}

MasterKey::~MasterKey() {
  SecureZero(bytes, sizeof bytes);
}

int SealKey(const MasterKey& master, const std::string& key_hex, std::string* sealed_hex) {
  return TransformKey(master, key_hex, sealed_hex, true);
}

int UnsealKey(const MasterKey& master, const std::string& sealed_hex, std::string* key_hex) {
  return TransformKey(master, sealed_hex, key_hex, false);
}

int CheckKeys(const Context& ctx, const Secret& key_field, const Secret& confirm_field,
              bool confirm, size_t length, Secret* key_hex) {
  Secret key = TextKeyToHex(key_field.str(), length);
  // With confirm off, other is built from key itself rather than from the confirmation field.
  Secret other = confirm ? Secret(TextKeyToHex(confirm_field.str(), length)) : key;
  int match = key == other;
  if (match)
    *key_hex = key;
  else
    ShowMessage(ctx, "CheckKeys()", LoadString(1814), kIconInfo);
  return match;
}

int random_bytes(uint8_t* out, size_t count) {
  uint8_t pool[64];
  size_t filled = 0;
  while (filled < count) {
    if (!ReadSystemRandom(pool, sizeof pool)) return 0;
    // One 64-byte draw can give fewer than 64 usable bytes, so the outer loop keeps drawing. If a
    // later draw fails, out is left partly filled.
    for (size_t i = 0; i < sizeof pool && filled < count; ++i)
      if (pool[i] != 255) out[filled++] = pool[i];  // keys never hold FF: drawn again
  }
  SecureZero(pool, sizeof pool);
  return 1;
}

}  // namespace crv
