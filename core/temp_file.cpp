// Temporary files with their failures reported.
#include "temp_file.h"

#include <cerrno>

#include "status.h"
#include "tempname.h"

namespace crv {

int GetFileNameTemp(const Context& ctx, std::string* out, const std::string& folder) {
  bool no_folder = false;
  if (CreateTempFile(out, folder, &no_folder)) return 1;
  // errno is saved at once because ReportFailure's logging and message box can overwrite it before
  // the number is formatted.
  long error = errno;
  if (no_folder) return ReportFailure(ctx, "GetFileNameTemp", 2009, {error});
  // An empty folder means the system temporary folder was used, so the message names that folder.
  return ReportFailure(ctx, "GetFileNameTemp", 2011,
                       {folder.empty() ? SystemTempFolder() : folder, error});
}

}  // namespace crv
