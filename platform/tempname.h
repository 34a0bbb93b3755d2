// Unique temporary file names: "crv98c" and six random characters, created empty with mode 0600.
#pragma once
#include <string>

// The system temporary folder: $TMPDIR, else /tmp.
std::string SystemTempFolder();

// Creates a new empty file with a unique name in folder (the system temporary folder when empty)
// and puts its path in out. Returns 1, or 0 after reporting 2011 (2009 when no temporary folder
// can be found).
int GetFileNameTemp(std::string* out, const std::string& folder = std::string());
