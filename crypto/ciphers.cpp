// The cipher table.
#include "ciphers.h"

#include <iterator>

#include "driver.h"

namespace crv {

namespace {
// Short aliases keep each table row on a few lines.
constexpr CipherMode kEcb = CipherMode::kEcb;
constexpr CipherMode kCbc = CipherMode::kCbc;
}  // namespace

// Both lookups scan in row order and take the first match. Mode and order give the ECB and CBC
// rows of one cipher a single encryption code, with equal key_bytes.
const CipherInfo kCiphers[] = {
    {1, kEcb, -1, false, 8, 1, "des", "DES-ECB", "Encrypting %s using DES I ECB",
     "Decrypting %s using DES I ECB", Driver::kDes, kDesSingle},
    {1, kCbc, -1, false, 8, 2, "des", "DES-CBC", "Encrypting %s using DES I CBC",
     "Decrypting %s using DES I CBC", Driver::kDes, kDesSingle},
    {2, kEcb, 0, false, 16, 4, "3des-ede", "DES3-ECB", "Encrypting %s using DES III ECB EDE",
     "Decrypting %s using DES III ECB EDE", Driver::kDes, kDesTriple},
    {2, kCbc, 0, false, 16, 5, "3des-ede", "DES3-CBC", "Encrypting %s using DES III CBC EDE",
     "Decrypting %s using DES III CBC EDE", Driver::kDes, kDesTriple},
    {2, kEcb, 1, false, 24, 6, "3des-eee", "DES3-ECB", "Encrypting %s using DES III ECB EEE",
     "Decrypting %s using DES III ECB EEE", Driver::kDes, kDesTriple},
    {2, kCbc, 1, false, 24, 7, "3des-eee", "DES3-CBC", "Encrypting %s using DES III CBC EEE",
     "Decrypting %s using DES III CBC EEE", Driver::kDes, kDesTriple},
    {3, kEcb, -1, false, 56, 8, "blowfish", "BF-ECB", "Encrypting %s using BlowFish ECB",
     "Decrypting %s using BlowFish ECB", Driver::kBlowfish, 0},
    {3, kCbc, -1, false, 56, 9, "blowfish", "BF-CBC", "Encrypting %s using BlowFish CBC",
     "Decrypting %s using BlowFish CBC", Driver::kBlowfish, 0},
    {4, kEcb, -1, true, 8, 0, nullptr, "DES-ECB", nullptr, "Decrypting %s using CRV32 DES I ECB",
     Driver::kDes, kDesLegacy1},
    {5, kEcb, -1, true, 16, 0, nullptr, "DES2-ECB", nullptr, "Decrypting %s using CRV32 DES II ECB",
     Driver::kDes, kDesLegacy2},
    {6, kEcb, -1, true, 24, 0, nullptr, "DES3-ECB", nullptr,
     "Decrypting %s using CRV32 DES III ECB", Driver::kDes, kDesLegacy3},
    // Listed by name, never extracted.
    {7, kEcb, -1, true, 0, 0, nullptr, "XOR", nullptr, nullptr, Driver::kNone, 0},
};
// Taken from the array itself, so adding a row updates the count.
const size_t kCipherCount = std::size(kCiphers);

// Legacy rows are skipped, so a settings choice never lands on a read-only CRV32 code. A row with
// order -1 matches whatever order is passed.
const CipherInfo* FindCipher(CipherType type, CipherMode mode, CipherOrder order) {
  for (const CipherInfo& c : kCiphers)
    if (!c.legacy && c.encryption == Number(type) && c.mode == mode &&
        (c.order < 0 || c.order == static_cast<int8_t>(Number(order))))
      return &c;
  return nullptr;
}

// The first row with the stored encryption code decides. A legacy code such as 5 returns the
// DES2-ECB row at once, ignoring mode and order. For code 2 with order 0 only the EDE rows
// qualify, and mode picks ECB or CBC.
const CipherInfo* FindCipherCodes(uint8_t encryption, uint8_t mode, uint8_t order) {
  for (const CipherInfo& c : kCiphers) {
    if (c.encryption != encryption) continue;
    if (c.legacy) return &c;
    if (Number(c.mode) == mode && (c.order < 0 || c.order == order)) return &c;
  }
  // Encryption codes no row carries, 0 among them, end here.
  return nullptr;
}

// Only the cipher and its order set the key length. The ECB row is asked because every cipher here
// has one, and its CBC row stores the same key_bytes.
size_t CipherKeyLength(CipherType type, CipherOrder order) {
  const CipherInfo* c = FindCipher(type, CipherMode::kEcb, order);
  return c ? c->key_bytes : 0;
}

}  // namespace crv
