// Unique temporary file names: "crv98c" and six random characters, created empty with mode 0600.
// The form that reports its failures is GetFileNameTemp (core/temp_file.h).
#pragma once
#include <string>

namespace crv {

// The system temporary folder: $TMPDIR, else /tmp.
std::string SystemTempFolder();

// Creates a new empty file with a unique name in folder (the system temporary folder when empty)
// and puts its path in out. Returns 1, or 0 with errno set; *no_folder (may be null) tells
// whether the failure was that folder was empty and the system temporary folder does not exist.
int CreateTempFile(std::string* out, const std::string& folder, bool* no_folder = nullptr);

}  // namespace crv
