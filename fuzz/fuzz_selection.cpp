// Fuzz target for the selection readers: the input as a list file, and as the body of a filter
// file under a correct CRC line so that the field parser is reached, not only the CRC check.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "file.h"
#include "filelist.h"
#include "filter.h"
#include "job.h"
#include "status.h"
#include "tempname.h"

using namespace crv;

namespace {
struct ScratchFile {
  ScratchFile() { CreateTempFile(&path, std::string()); }
  ~ScratchFile() {
    if (!path.empty()) DeleteFile(path);
  }
  std::string path;
};

bool WriteAll(const std::string& path, const std::string& bytes) {
  // A fresh file each time: truncating one that holds data makes some file systems flush it.
  DeleteFile(path);
  File out;
  if (!CreateFileWrite(path, &out, 0600)) return false;
  return bytes.empty() ||
         WriteFile(out, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFile scratch;
  if (scratch.path.empty()) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  Context ctx;  // no host: the readers' messages go nowhere

  if (WriteAll(scratch.path, input)) {
    FileList list;
    GetListFromFile(ctx, scratch.path, list, size % 2 == 0);
    FreeFileList(list);
  }

  char crc_line[32];
  std::snprintf(crc_line, sizeof crc_line, "CRC=%lx\n",
                crc32(0, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(size)));
  if (WriteAll(scratch.path, crc_line + input)) {
    FilterSet set;
    AllocateFilterMember(&set);
    LoadFilterFromFile(ctx, scratch.path, &set);
  }
  SetLastErrorCode(0);
  return 0;
}
