// The key set: key indexes and lengths, the ten slots, the key forms (typed text and hex), the
// sealing of keys under the master key, the key check of the passwords page and random key bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "choices.h"
#include "job.h"
#include "secure.h"

namespace crv {

// Key indexes 1 to 9 (0: no encryption): algorithm, mode and order of a key. Index 3 is the
// initialisation vector.
constexpr int kKeyIndexCount = 9;
// Key length L in bytes of an index (8, 16, 24 or 56), 0 for an index outside 1 to 9.
size_t KeyLength(int index);
// String-table number of the index's caption (1831 to 1839), 0 outside 1 to 9.
unsigned KeyCaption(int index);
// Index of a cipher choice; 0 for no encryption.
int KeyIndexOf(CipherType type, CipherMode mode, CipherOrder order);

// The ten slots: the nine keys of the index table with two IV slots, in the order in which the
// store's values are re-sealed and listed (the same order as the settings' KeySlot).
constexpr size_t kKeySetSize = 10;
struct KeySetSlot {
  const char* value_name;  // value of the "Passwords" section, inner blanks exact
  int index;               // fixes the length
};
extern const KeySetSlot kKeySetSlots[kKeySetSize];
// The in-memory key set: each slot as 2L upper-case hex digits.
using KeySet = std::array<std::string, kKeySetSize>;
// Slot of a key index: its own slot, and "DES  IV" for index 3. -1 outside 1 to 9.
int KeySlotOfIndex(int index);

// Key forms.
// True when text is exactly digits characters long and made of hex digits only.
bool IsHexKey(const std::string& text, size_t digits);
// A typed key: the first length characters, followed by zero bytes up to length bytes, as hex.
std::string TextKeyToHex(const std::string& text, size_t length);
// Hex digits as the hex-key dialog returns them: the first 2 x length digits, upper case, right-
// padded with "0" digits.
std::string HexKeyDigits(const std::string& digits, size_t length);
// The bytes of a hex key as characters, up to the first zero byte (the text a field can show).
std::string HexKeyToText(const std::string& hex, size_t length);

// The key-set master key: a two-key triple-DES key, K1 = bytes 0 to 7, K2 = bytes 8 to 15.
// Wiped when it goes out of scope.
struct MasterKey {
  uint8_t bytes[16] = {};
  MasterKey() = default;
  MasterKey(const MasterKey&) = default;
  MasterKey& operator=(const MasterKey&) = default;
  ~MasterKey();
};

// Sealing: the key cut into 8-byte blocks, each encrypted (or decrypted) with two-key EDE under
// the master key, ECB, no chaining, no padding. The texts are 2L upper-case hex digits, L a
// non-zero multiple of 8. Return 1, or 0 when the input is not such a text (output untouched).
int SealKey(const MasterKey& master, const std::string& key_hex, std::string* sealed_hex);
int UnsealKey(const MasterKey& master, const std::string& sealed_hex, std::string* key_hex);

// The check of the passwords page: converts the key field and, when confirm is on, the
// confirmation field to keys of length bytes and compares them. On a mismatch shows "Keys do not
// match" (1814) in an information box of ctx's host titled "CheckKeys()" and returns 0; else
// returns 1 with the key in *key_hex.
int CheckKeys(const Context& ctx, const Secret& key_field, const Secret& confirm_field,
              bool confirm, size_t length, Secret* key_hex);

// Fills count bytes from the system's random source, each between 0 and 254 (255 is drawn
// again). Returns 1, or 0 when the source fails.
int random_bytes(uint8_t* out, size_t count);

}  // namespace crv
