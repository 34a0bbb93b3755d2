// Key files: pools of raw key material from which a key is picked by number, their fingerprint,
// and the generator that chains DES-CBC over a data file to make one.
#pragma once
#include <cstdint>
#include <string>

#include "job.h"
#include "secure.h"

namespace crv {

// Fields of the key-file creation dialog that CreateKeyFile fills through the host.
constexpr int kKeyFileCreatedField = 1;  // "Keys created:" count, decimal
constexpr int kKeyFileRangeField = 2;    // progress bar range, decimal upper bound
constexpr int kKeyFileBarField = 3;      // progress bar position, decimal

// The keys of length bytes that the file holds: floor(size / length), or 0 when the file cannot
// be opened or sized (no message).
uint64_t KeyFileKeyCount(const std::string& path, uint32_t length);

// Key number n (from 1) of length bytes: the bytes at offset (n - 1) x length, as 2 x length
// upper-case hex digits in *key. Returns 1; 0 without a message (last error 0) when the file
// holds no such key; 0 after reporting 2014, 2010, 2012 or 2007 when the file cannot be opened,
// sized, positioned or read.
int GetKeyFilePassword(Context& ctx, const std::string& path, uint64_t n, Secret* key,
                       uint32_t length);

// The file's RIPEMD-160 digest as 40 upper-case hex digits. Returns 1, or 0 when the file cannot
// be read (no message; the caller keeps the text it showed).
int KeyFileFingerprint(const std::string& path, std::string* hex);

// Writes count 8-byte keys to key_path: the first min(size rounded down to 8, 32768) bytes of
// data_path (the running program's own file when empty) are DES-CBC encrypted block after block,
// over and over, under the first 8 characters of key_text with the first 8 characters of iv_text
// as the first chaining value (either one empty: the current time in seconds). The count and the
// bar are shown through ctx's host every 1000 keys, which is also where ctx's abort flag is
// polled. Returns 1; 0 after an abort (last error 2581, no message) or after reporting 2000,
// 2014, 2010, 2558, 2008, 2007 or 2001. A partly written key file stays.
int CreateKeyFile(Context& ctx, const std::string& key_path, const std::string& data_path,
                  const std::string& key_text, const std::string& iv_text, uint64_t count);

}  // namespace crv
