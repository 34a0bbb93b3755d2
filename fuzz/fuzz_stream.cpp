// Fuzz target for the readers of member data: the cipher drivers' stream reader (every cipher and
// mode, decrypting) and the gzip reader of the compression stage.
#include <cstddef>
#include <cstdint>
#include <string>

#include "compress.h"
#include "driver.h"
#include "file.h"
#include "job.h"
#include "tempname.h"

namespace {
struct ScratchFiles {
  ScratchFiles() {
    GetFileNameTemp(&input);
    GetFileNameTemp(&output);
  }
  ~ScratchFiles() {
    if (!input.empty()) DeleteFile(input);
    if (!output.empty()) DeleteFile(output);
  }
  std::string input, output;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFiles files;
  if (files.input.empty() || files.output.empty()) return 0;
  {
    File out;
    if (!CreateFileWrite(files.input, &out, 0600)) return 0;
    if (size > 0 && WriteFile(out, data, size) != static_cast<long>(size)) return 0;
  }
  const std::string key(112, '7'), iv = "0011223344556677";
  for (int mode : {kModeEcb, kModeCbc}) {
    des(files.input, files.output, key, iv, kDesSingle, mode, 0, kDecrypt);
    des(files.input, files.output, key, iv, kDesTriple, mode, 1, kDecrypt);
    bf(files.input, files.output, key, iv, mode, kDecrypt);
  }
  des(files.input, files.output, key, iv, kDesLegacy2, kModeEcb, 0, kDecrypt);
  unzip(files.input, files.output);
  SetLastErrorCode(0);
  return 0;
}
