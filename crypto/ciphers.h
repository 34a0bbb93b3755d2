// The ciphers of the system, once: the settings' choice, the codes a member header stores, the
// key length, IV use, the texts shown and the driver that runs them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "choices.h"

namespace crv {

enum class Driver { kNone, kDes, kBlowfish };

struct CipherInfo {
  uint8_t encryption;        // member header code: 1 DES, 2 triple DES, 3 Blowfish, 4..7 legacy
  CipherMode mode;           // settings' mode; legacy codes are ECB whatever a record says
  int8_t order;              // 0 EDE, 1 EEE; -1 when the cipher has no order
  bool legacy;               // CRV32 codes: read only, matched on the code alone
  size_t key_bytes;          // 8, 16, 24 or 56; 0 for a code without a driver
  int key_index;             // index of the key set (1 to 9), 0 for the legacy codes
  const char* cli_name;      // the name of `crv98-cli --cipher`, nullptr when it cannot be chosen
  const char* list_name;     // contents view: "DES-CBC", "BF-ECB", ...
  const char* encrypt_line;  // progress line of the encryption step, nullptr when read only
  const char* decrypt_line;  // progress line of the decryption step, nullptr without a driver
  Driver driver;
  int des_algorithm;  // the des() algorithm code
};

// Every row, in key-index order, the legacy codes last.
extern const CipherInfo kCiphers[];
extern const size_t kCipherCount;

// The row of a settings choice (order ignored where the cipher has none); nullptr for none.
const CipherInfo* FindCipher(CipherType type, CipherMode mode, CipherOrder order);
// The row of the codes of a member header: the legacy codes whatever mode and order say, the
// others by mode and, for triple DES, order. nullptr for codes no row has (also 0, none).
const CipherInfo* FindCipherCodes(uint8_t encryption, uint8_t mode, uint8_t order);

// The key length in bytes of a settings choice: DES 8, triple DES EDE 16, EEE 24, Blowfish 56,
// 0 for none.
size_t CipherKeyLength(CipherType type, CipherOrder order);

}  // namespace crv
