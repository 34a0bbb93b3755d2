// The cipher drivers: whole files through DES, triple DES or Blowfish into the encrypted stream
// format (cipher blocks, then one trailer byte holding the count of plaintext bytes in the last
// block) and back, and the 1024-byte test-vector drivers.
#pragma once
#include <string>

// Algorithm codes of des(): 1 DES, 2 triple DES (order 0 EDE, 1 EEE), and the decrypt-only
// legacy codes 4 DES I, 5 DES II, 6 DES III (ECB only).
enum DesAlgorithm {
  kDesSingle = 1,
  kDesTriple = 2,
  kDesLegacy1 = 4,
  kDesLegacy2 = 5,
  kDesLegacy3 = 6
};
enum CipherMode { kModeEcb = 0, kModeCbc = 1 };
enum CipherDirection { kEncrypt = 0, kDecrypt = 1 };

// Streams input into output. key_hex holds twice the key length in hex digits (16, 32 or 48 for
// DES, 112 for Blowfish); iv_hex (16 digits) is read in CBC mode only. Leave the running CRC-32
// of the plaintext and the plaintext size in the job record. Return 1, or 0 with the status set
// (2581 after a user abort, with no message).
int des(const std::string& input, const std::string& output, const std::string& key_hex,
        const std::string& iv_hex, int algorithm, int mode, int order, int direction);
int bf(const std::string& input, const std::string& output, const std::string& key_hex,
       const std::string& iv_hex, int mode, int direction);

// Test vectors: 1024 bytes as 2048 hex digits. Encrypting reads plain and writes cipher;
// decrypting the other way round. Codes are key indexes: 1 DES ECB, 2 DES CBC, 4/5 DES3 ECB/CBC
// EDE, 6/7 DES3 ECB/CBC EEE (des1024); 8 BlowFish ECB, 9 BlowFish CBC (bf1024). Return 1, or 0
// for a code the driver does not know.
int des1024(std::string* plain_hex, std::string* cipher_hex, const std::string& iv_hex,
            const std::string& key_hex, int code, int direction);
int bf1024(std::string* plain_hex, std::string* cipher_hex, const std::string& iv_hex,
           const std::string& key_hex, int code, int direction);
