// The cipher drivers: whole files through DES, triple DES or Blowfish into the encrypted stream
// format (cipher blocks, then one trailer byte holding the count of plaintext bytes in the last
// block) and back, and the 1024-byte test-vector drivers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Where a streaming stage puts what it produces. Put returns 1, or 0 after the failure has been
// reported (the status set).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual int Put(const uint8_t* data, size_t size) = 0;
};

// The drivers as a stream stage: the input in pieces of any size, and out to next exactly the
// bytes des() and bf() write for the whole of it. Failures are reported as those drivers report
// them ("des()" logged and shown, "bf()" shown). The caller reads the input and checks the abort
// flag; the stream only transforms.
class CipherStream : public ByteSink {
 public:
  // name is the input's, for the messages that name it (2551, 2601).
  CipherStream(Context& ctx, ByteSink* next, const std::string& name);
  ~CipherStream() override;
  CipherStream(const CipherStream&) = delete;
  CipherStream& operator=(const CipherStream&) = delete;

  // The arguments of des() and bf(). Return 1, or 0 with status 2551 for a combination des()
  // refuses.
  int StartDes(const Secret& key_hex, const Secret& iv_hex, int algorithm, CipherMode mode,
               CipherOrder order, Direction direction);
  int StartBf(const Secret& key_hex, const Secret& iv_hex, CipherMode mode, Direction direction);
  int Put(const uint8_t* data, size_t size) override;
  // The end of the input: the last block and the trailer byte when encrypting; when decrypting,
  // what the trailer byte leaves of the held-back final block, or 2601 for a stream this system
  // did not write. Returns 1, or 0 with the status set.
  int Finish();
  // The plaintext's CRC-32 and size so far (whole after Finish).
  const StreamResult& result() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Test vectors: 1024 bytes as 2048 hex digits. Encrypting reads plain and writes cipher;
// decrypting the other way round. Codes are key indexes: 1 DES ECB, 2 DES CBC, 4/5 DES3 ECB/CBC
// EDE, 6/7 DES3 ECB/CBC EEE (des1024); 8 BlowFish ECB, 9 BlowFish CBC (bf1024). Return 1, or 0
// for a code the driver does not know.
int des1024(std::string* plain_hex, std::string* cipher_hex, const std::string& iv_hex,
            const Secret& key_hex, int code, Direction direction);
int bf1024(std::string* plain_hex, std::string* cipher_hex, const std::string& iv_hex,
           const Secret& key_hex, int code, Direction direction);

}  // namespace crv
