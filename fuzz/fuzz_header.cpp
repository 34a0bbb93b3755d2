// Fuzz target for member headers: walks the input as a current-format and as a legacy container,
// reading every header and skipping its data, until the reader stops.
#include <cstddef>
#include <cstdint>
#include <string>

#include "container.h"
#include "file.h"
#include "job.h"
#include "status.h"
#include "tempname.h"

namespace crv {
namespace {
// One scratch file per process, rewritten for every input and removed at exit.
struct ScratchInput {
  ScratchInput() { CreateTempFile(&path, std::string()); }
  ~ScratchInput() {
    if (!path.empty()) DeleteFile(path);
  }
  std::string path;
};

const std::string& InputPath() {
  static const ScratchInput input;
  return input.path;
}

void Walk(Context& ctx, const std::string& path, int kind) {
  File file;
  if (!OpenFileRead(path, &file)) return;
  MemberHeader rec;
  uint32_t length = 0;
  // Every header read consumes at least three bytes, so the walk ends at the end of the input.
  while (read_header(ctx, file, &rec, &length, kind) == 1) {
    if (!skip(ctx, file, rec.stored_length)) break;
  }
}
}  // namespace
}  // namespace crv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crv;
  const std::string& path = InputPath();
  if (path.empty()) return 0;
  {
    File out;
    if (!CreateFileWrite(path, &out, 0600)) return 0;
    if (size > 0 && WriteFile(out, data, size) != static_cast<long>(size)) return 0;
  }
  // No host: the failures the reader reports are only counted.
  Context ctx;
  for (int kind : {kKindPlain, kKindLegacy}) Walk(ctx, path, kind);
  SetLastErrorCode(0);
  return 0;
}
