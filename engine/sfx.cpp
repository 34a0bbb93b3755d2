// write_sfx: the compressed stub written out, to be inflated in front of a new container.
#include "sfx.h"

#include <cerrno>

#include "file.h"
#include "job.h"
#include "status.h"

namespace crv {

int write_sfx(Context& ctx, const std::string& path) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  GetCompressedStub(&data, &size);

  File file;
  if (!CreateFileWrite(path, &file)) return ReportFailure(ctx, "write_sfx", 2000, {path, errno});
  if (WriteFile(file, data, size) != static_cast<long>(size))
    return ReportFailure(ctx, "write_sfx", 2001, {size, errno});
  if (!file.Close()) return ReportFailure(ctx, "write_sfx", 2001, {size, errno});
  SetLastErrorCode(0);
  return static_cast<int>(size);
}

}  // namespace crv
