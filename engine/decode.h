// Decryption and extraction: walking the members of one container and turning each chosen member
// back into the file that was encrypted, under the output folder.
#pragma once
#include <cstdint>
#include <string>

#include "container.h"
#include "file.h"
#include "filetime.h"
#include "job.h"
#include "listing.h"

namespace crv {

// Extracts the chosen members of one container into the job's output folder with the job's key.
// Returns 1 when the container was processed (a damaged or truncated container ends with its
// message shown once and status 0), 0 with status 0 when the file is no container of any kind, 0
// with the status set when a member failed. When whole is given it tells whether the container was
// read to its end with every chosen member extracted or declined by the user, none lost to damage,
// an unknown code or a refused name: only then may the container be wiped.
int decode(Job& job, const ContainerEntry& entry, bool* whole = nullptr);

// Extracts one member whose data starts at the current position of container, decrypted with
// the job's key and the IV of its header. Returns 1 on success or when the member was skipped
// (unknown codes, a refused name), 0 with the status set.
int extract(Job& job, File& container, const MemberHeader& rec, uint32_t drop);

// Copies exactly length bytes from the current position of container into a new temporary file
// of the job's temporary folder. Returns 1 with its name in result; 0 with status 2008, 2000,
// 2007, 2001 or 2581 (aborted), and no temporary file left.
int CopyArcFile2TmpFile(Job& job, File& container, uint32_t length, std::string* result);

// True for the codes that can be extracted; otherwise shows 2551 / 2552 (the status unchanged).
bool ValidEncryptionType(Context& ctx, const std::string& name, uint32_t code);
bool ValidCompressionType(Context& ctx, const std::string& name, uint32_t code);

// Creates every missing folder of the folder part of path. Returns 1, or 0 with status 2040.
int CreateSubDirs(Context& ctx, const std::string& path);

// Sets the times of an existing file (a creation time cannot be set on Linux and is ignored).
// Returns 1, or 0 with status 2000 or 2021.
int SetFileTimeDate(Context& ctx, const std::string& path, FILETIME creation, FILETIME access,
                    FILETIME write);

// The output path of a stored name with its first drop characters dropped, below folder. Names
// written on Windows take '\' as a separator and a drive letter "C:" becomes a folder "C"; an
// absolute name is placed below folder too. Returns 1 with the path in out, or 0 (nothing
// reported) when the name has nothing left to name a file, its ".." parts would climb out of
// folder, or the result is longer than the system's path limits.
int BuildOutputPath(const std::string& folder, const std::string& stored, uint32_t drop,
                    std::string* out);

}  // namespace crv
