// The cipher drivers: whole files through DES, triple DES or Blowfish into the encrypted stream
// format (cipher blocks, then one trailer byte holding the count of plaintext bytes in the last
// block) and back, and the 1024-byte test-vector drivers.
#pragma once
#include <cstdint>
#include <string>

#include "choices.h"
#include "job.h"
#include "secure.h"

namespace crv {

// Algorithm codes of des(): 1 DES, 2 triple DES (order EDE or EEE), and the decrypt-only
// legacy codes 4 DES I, 5 DES II, 6 DES III (ECB only).
enum DesAlgorithm {
  kDesSingle = 1,
  kDesTriple = 2,
  kDesLegacy1 = 4,
  kDesLegacy2 = 5,
  kDesLegacy3 = 6
};
enum class Direction { kEncrypt = 0, kDecrypt = 1 };

// What a stage found in the data it streamed: the CRC-32 and the size of the plaintext.
struct StreamResult {
  uint32_t crc = 0;
  uint64_t size = 0;
};

// Streams input into output. key_hex holds twice the key length in hex digits (16, 32 or 48 for
// DES, 112 for Blowfish); iv_hex (16 digits) is read in CBC mode only. The plaintext's CRC and
// size go to *result; ctx.stage_bytes counts the plaintext as it passes. Return 1, or 0 with the
// status set (2581 after ctx's abort, with no message).
int des(Context& ctx, const std::string& input, const std::string& output, const Secret& key_hex,
        const Secret& iv_hex, int algorithm, CipherMode mode, CipherOrder order,
        Direction direction, StreamResult* result);
int bf(Context& ctx, const std::string& input, const std::string& output, const Secret& key_hex,
       const Secret& iv_hex, CipherMode mode, Direction direction, StreamResult* result);

// Test vectors: 1024 bytes as 2048 hex digits. Encrypting reads plain and writes cipher;
// decrypting the other way round. Codes are key indexes: 1 DES ECB, 2 DES CBC, 4/5 DES3 ECB/CBC
// EDE, 6/7 DES3 ECB/CBC EEE (des1024); 8 BlowFish ECB, 9 BlowFish CBC (bf1024). Return 1, or 0
// for a code the driver does not know.
int des1024(std::string* plain_hex, std::string* cipher_hex, const std::string& iv_hex,
            const Secret& key_hex, int code, Direction direction);
int bf1024(std::string* plain_hex, std::string* cipher_hex, const std::string& iv_hex,
           const Secret& key_hex, int code, Direction direction);

}  // namespace crv
