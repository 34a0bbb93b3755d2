// Fuzz target for the readers of member data: the cipher drivers' stream reader (every cipher and
// mode, decrypting) and the gzip reader of the compression stage.
#include <cstddef>
#include <cstdint>
#include <string>

#include "compress.h"
#include "driver.h"
#include "file.h"
#include "job.h"
#include "status.h"
#include "tempname.h"

namespace crv {
namespace {
struct ScratchFiles {
  ScratchFiles() {
    CreateTempFile(&input, std::string());
    CreateTempFile(&output, std::string());
  }
  ~ScratchFiles() {
    if (!input.empty()) DeleteFile(input);
    if (!output.empty()) DeleteFile(output);
  }
  std::string input, output;
};
}  // namespace
}  // namespace crv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crv;
  static const ScratchFiles files;
  if (files.input.empty() || files.output.empty()) return 0;
  {
    File out;
    if (!CreateFileWrite(files.input, &out, 0600)) return 0;
    if (size > 0 && WriteFile(out, data, size) != static_cast<long>(size)) return 0;
  }
  // No host: the failures the readers report are only counted.
  Context ctx;
  StreamResult result;
  const Secret key(std::string(112, '7')), iv("0011223344556677");
  for (CipherMode mode : {CipherMode::kEcb, CipherMode::kCbc}) {
    des(ctx, files.input, files.output, key, iv, kDesSingle, mode, CipherOrder::kEde,
        Direction::kDecrypt, &result);
    des(ctx, files.input, files.output, key, iv, kDesTriple, mode, CipherOrder::kEee,
        Direction::kDecrypt, &result);
    bf(ctx, files.input, files.output, key, iv, mode, Direction::kDecrypt, &result);
  }
  des(ctx, files.input, files.output, key, iv, kDesLegacy2, CipherMode::kEcb, CipherOrder::kEde,
      Direction::kDecrypt, &result);
  unzip(ctx, files.input, files.output, &result);
  SetLastErrorCode(0);
  return 0;
}
