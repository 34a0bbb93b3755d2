// The container file format: the member header record, reading and writing member headers in the
// current and the legacy CRV32 layout, and recognising which kind of container a file is.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "file.h"
#include "filetime.h"
#include "job.h"

namespace crv {

constexpr uint32_t kContainerMagic = 0x10071937;
// Containers of a self-extracting file start after the stub, which has exactly this size.
constexpr uint32_t kSfxOffset = 174592;
constexpr uint32_t kLegacySfxOffset = 20220;
// Body bytes before the name in the current layout.
constexpr uint32_t kHeaderFixedLength = 64;

// One member header in memory. name holds the name without its NUL; name_length counts the NUL.
struct MemberHeader {
  uint32_t magic = 0;
  uint8_t platform = 0;  // 1 Windows 95/98 family, 2 Windows NT family
  uint8_t reserved1 = 0;
  uint32_t reserved2 = 0;
  uint8_t compression = 0;  // 0 none, 1 deflate; 2..4 names only
  uint8_t encryption = 0;   // 0 none, 1 DES, 2 triple DES, 3 Blowfish, 4..7 legacy
  uint8_t mode = 0;         // 0 ECB, 1 CBC
  uint8_t order = 0;        // 0 EDE, 1 EEE
  FILETIME access_time = 0;
  FILETIME creation_time = 0;
  FILETIME write_time = 0;
  uint32_t attributes = 0;
  uint32_t crc = 0;
  uint32_t stored_length = 0;
  uint32_t original_size = 0;
  uint32_t name_length = 0;
  uint32_t extra_length = 0;
  std::array<uint8_t, 8> iv{};
  std::string name;
  std::vector<uint8_t> extra;
};

// Container kinds for read_header: 1 and 2 read the current layout, anything else the legacy one.
constexpr int kKindPlain = 1;
constexpr int kKindSfx = 2;
constexpr int kKindLegacy = 3;

// Body length of rec in the current layout: 64 + N + X.
inline uint32_t HeaderLength(const MemberHeader& rec) {
  return kHeaderFixedLength + rec.name_length + rec.extra_length;
}

// Sum of count bytes modulo 256; 0 for a count below 1.
uint8_t calc_headersum(const uint8_t* bytes, long count);

// Reads one member header at the current position of file. Returns 1 with everything the header
// holds in rec (codes, sizes, the IV its data was written with) and its length in header_length;
// 0 with status 0 at the terminator; 0 with the status set after a reported failure.
int read_header(Context& ctx, File& file, MemberHeader* rec, uint32_t* header_length, int kind);

// Writes rec, its IV included, as an L-byte header body with its length and checksum bytes.
// Returns 1, or 0 with status 2001 or 2008.
int write_header(Context& ctx, File& file, const MemberHeader& rec, uint32_t header_length);

// Fills rec for the file at path that is about to be added: codes and IV from the job's
// encryption settings, times and attributes from the file. Returns 1, or 0 with status 2014,
// 2015 or 2016.
int GetHeader(Job& job, MemberHeader* rec, const std::string& path);

// Moves the position of file forward by distance bytes. Returns 1, or 0 with status 2012.
int skip(Context& ctx, File& file, uint32_t distance);

// Writes rec to target and copies the S data bytes that follow in source. Returns 1, or 0 with
// status 2007, 2001, 2008 or 2581 (aborted).
int copy(Context& ctx, File& source, File& target, const MemberHeader& rec, uint32_t header_length,
         uint32_t stored_length);

// 1 container at offset 0, 2 self-extracting container, 0 neither or unreadable.
int GetContainerType(const std::string& path);

// 0 not a legacy file; 1, 2, 4, 8 for the tags "-DES-", "-DE2-", "-DE3-", "-SRT-" at offset 0;
// 17, 18, 20, 24 for the same tags at offset 20220 (legacy self-extracting file).
int GetLegacyType(const std::string& path);

}  // namespace crv
