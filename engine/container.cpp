// Member headers in the current and the legacy CRV32 layout, the header checksum, and container
// kind recognition.
#include "container.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "job.h"
#include "status.h"

namespace crv {

namespace {
constexpr uint32_t kCopyChunk = 32768;
// A legacy body holds its name from offset 20 and ends in five bytes of check and trailer words.
constexpr uint32_t kLegacyNameOffset = 20;
constexpr uint32_t kLegacyMinLength = 25;
// A legacy record whose tag is none of the four known ones gets a code that no reader accepts.
constexpr uint8_t kLegacyUnknownTag = 0xFF;
constexpr char kLegacyTags[4][6] = {"-DES-", "-DE2-", "-DE3-", "-SRT-"};

// Zero-filled heap blocks released with free(), so an allocation failure is a return value.
struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using HeapBlock = std::unique_ptr<uint8_t[], FreeDeleter>;

HeapBlock Allocate(size_t count) {
  return HeapBlock(static_cast<uint8_t*>(std::calloc(count > 0 ? count : 1, 1)));
}

uint32_t Get16(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8;
}
uint32_t Get32(const uint8_t* p) {
  return Get16(p) | Get16(p + 2) << 16;
}
uint64_t Get64(const uint8_t* p) {
  return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

void PutLE(uint8_t* p, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

std::array<uint8_t, 8> IvFromHex(const std::string& hex) {
  std::array<uint8_t, 8> iv{};
  auto digit = [&](size_t i) { return i < hex.size() ? HexNibble(hex[i]) : 0; };
  for (size_t i = 0; i < iv.size(); ++i)
    iv[i] = static_cast<uint8_t>(digit(2 * i) << 4 | digit(2 * i + 1));
  return iv;
}

// The name stored in a field of count bytes: up to the first NUL, never more than limit bytes.
std::string NameFrom(const uint8_t* field, uint32_t count, uint32_t limit) {
  const void* nul = std::memchr(field, 0, count);
  size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - field) : limit;
  return std::string(reinterpret_cast<const char*>(field), length);
}

// Reads exactly count bytes; anything less is failure 2007 of op (errno 0 when the file ended).
int ReadExact(Context& ctx, File& file, void* buffer, size_t count, const char* op) {
  long n = ReadFile(file, buffer, count);
  if (n == static_cast<long>(count)) return 1;
  int error = n < 0 ? errno : 0;
  return ReportFailure(ctx, op, 2007, {static_cast<unsigned long>(count), error});
}

int WriteExact(Context& ctx, File& file, const void* buffer, size_t count, const char* op) {
  if (WriteFile(file, buffer, count) == static_cast<long>(count)) return 1;
  return ReportFailure(ctx, op, 2001, {static_cast<unsigned long>(count), errno});
}

// Reads the length field (width bytes, low byte first), the checksum byte and the body, and checks
// the body against the checksum. Returns 0 with status 0 at the terminator.
int ReadBody(Context& ctx, File& file, int width, uint32_t* length, HeapBlock* body) {
  static constexpr char kOp[] = "read_header";
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) {
    uint8_t byte = 0;
    if (!ReadExact(ctx, file, &byte, 1, kOp)) return 0;
    value |= static_cast<uint32_t>(byte) << (8 * i);
  }
  if (value == 0) {
    SetLastErrorCode(0);
    return 0;
  }
  uint8_t sum = 0;
  if (!ReadExact(ctx, file, &sum, 1, kOp)) return 0;
  HeapBlock block = Allocate(value);
  if (!block) return ReportFailure(ctx, kOp, 2008, {value, errno});
  if (!ReadExact(ctx, file, block.get(), value, kOp)) return 0;
  if (calc_headersum(block.get(), value) != sum)
    return ReportFailure(ctx, kOp, 2550, {unsigned{sum}});
  *length = value;
  *body = std::move(block);
  return 1;
}

int Damaged(Context& ctx, uint32_t length, uint32_t name_length) {
  return ReportFailure(ctx, "read_header", 2600, {length, name_length});
}

int DecodeCurrent(Context& ctx, const uint8_t* b, uint32_t length, MemberHeader* h) {
  uint32_t name_length = length >= 54 ? Get16(b + 52) : 0;
  uint32_t extra_length = length >= 56 ? Get16(b + 54) : 0;
  if (length < kHeaderFixedLength || name_length == 0 ||
      kHeaderFixedLength + name_length + extra_length != length)
    return Damaged(ctx, length, name_length);

  // The magic is only checked by container recognition; reserved bytes are ignored.
  h->magic = Get32(b);
  h->platform = b[5];
  h->encryption = b[8];
  h->compression = b[9];
  h->order = b[10];
  h->mode = b[11];
  h->access_time = Get64(b + 12);
  h->creation_time = Get64(b + 20);
  h->write_time = Get64(b + 28);
  h->attributes = Get32(b + 36);
  h->crc = Get32(b + 40);
  h->stored_length = Get32(b + 44);
  h->original_size = Get32(b + 48);
  h->name_length = name_length;
  h->extra_length = extra_length;
  std::copy(b + 56, b + 64, h->iv.begin());
  h->name = NameFrom(b + kHeaderFixedLength, name_length, name_length - 1);
  const uint8_t* extra = b + kHeaderFixedLength + name_length;
  h->extra.assign(extra, extra + extra_length);
  return 1;
}

// Legacy time stamps are broken down in local time and moved six hours back within the same day;
// those calendar fields are stored as they are, with no conversion back to UTC, so that a listing
// (which shows the stored fields) reads 00:00 for a stamp of 06:00 local time in any time zone.
FILETIME LegacyTime(uint32_t stamp) {
  tzset();
  time_t t = static_cast<time_t>(stamp);
  struct tm tm;
  if (!localtime_r(&t, &tm)) return 0;
  tm.tm_hour = (tm.tm_hour + 18) % 24;
  return FileTimeFromUnix(static_cast<int64_t>(timegm(&tm)));
}

int DecodeLegacy(Context& ctx, const uint8_t* b, uint32_t length, MemberHeader* h) {
  uint32_t n = length > 19 ? b[19] : 0;
  if (length < kLegacyMinLength || kLegacyNameOffset + n > length - 5)
    return Damaged(ctx, length, n);

  h->encryption = kLegacyUnknownTag;
  for (int i = 0; i < 4; ++i)
    if (std::memcmp(b, kLegacyTags[i], 5) == 0) h->encryption = static_cast<uint8_t>(4 + i);
  h->compression = 0;
  h->mode = 0;
  h->order = 1;
  h->attributes = FILE_ATTRIBUTE_NORMAL;
  h->stored_length = Get32(b + 5);
  h->original_size = Get32(b + 9);
  h->access_time = h->creation_time = h->write_time = LegacyTime(Get32(b + 13));
  h->crc = Get16(b + length - 5);
  h->extra_length = Get16(b + length - 2);
  h->name = NameFrom(b + kLegacyNameOffset, n, n);
  h->name_length = static_cast<uint32_t>(h->name.size()) + 1;
  return 1;
}

// Reads count bytes at offset; 1 only when all of them were there.
int ReadAt(File& file, int64_t offset, uint8_t* buffer, size_t count) {
  if (!SeekFile(file, offset, SEEK_SET)) return 0;
  return ReadFile(file, buffer, count) == static_cast<long>(count) ? 1 : 0;
}
}  // namespace

uint8_t calc_headersum(const uint8_t* bytes, long count) {
  uint8_t sum = 0;
  for (long i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}

int read_header(Context& ctx, File& file, MemberHeader* rec, uint32_t* header_length, int kind) {
  bool current = kind == kKindPlain || kind == kKindSfx;
  uint32_t length = 0;
  HeapBlock body;
  if (!ReadBody(ctx, file, current ? 2 : 1, &length, &body)) return 0;

  MemberHeader h;
  if (current ? !DecodeCurrent(ctx, body.get(), length, &h)
              : !DecodeLegacy(ctx, body.get(), length, &h))
    return 0;
  *rec = std::move(h);
  *header_length = length;
  SetLastErrorCode(0);
  return 1;
}

int write_header(Context& ctx, File& file, const MemberHeader& rec, uint32_t length) {
  static constexpr char kOp[] = "write_header";
  HeapBlock body = Allocate(length);
  if (!body) return ReportFailure(ctx, kOp, 2008, {length, errno});
  uint8_t* b = body.get();

  // Every field is clipped to the body, so a length shorter than the record cannot overrun it.
  auto put = [&](uint32_t offset, const uint8_t* source, uint32_t count) {
    if (offset >= length) return;
    std::memcpy(b + offset, source, std::min(count, length - offset));
  };
  auto put_le = [&](uint32_t offset, uint64_t value, int width) {
    uint8_t bytes[8];
    PutLE(bytes, value, width);
    put(offset, bytes, static_cast<uint32_t>(width));
  };
  put_le(0, rec.magic, 4);
  put_le(5, rec.platform, 1);
  put_le(8, rec.encryption, 1);
  put_le(9, rec.compression, 1);
  put_le(10, rec.order, 1);
  put_le(11, rec.mode, 1);
  put_le(12, rec.access_time, 8);
  put_le(20, rec.creation_time, 8);
  put_le(28, rec.write_time, 8);
  put_le(36, rec.attributes, 4);
  put_le(40, rec.crc, 4);
  put_le(44, rec.stored_length, 4);
  put_le(48, rec.original_size, 4);
  put_le(52, rec.name_length, 2);
  put_le(54, rec.extra_length, 2);
  put(56, rec.iv.data(), 8);
  if (rec.name_length > 0) {
    uint32_t count = std::min(static_cast<uint32_t>(rec.name.size()), rec.name_length - 1);
    put(kHeaderFixedLength, reinterpret_cast<const uint8_t*>(rec.name.data()), count);
  }
  uint32_t count = std::min(static_cast<uint32_t>(rec.extra.size()), rec.extra_length);
  put(kHeaderFixedLength + rec.name_length, rec.extra.data(), count);

  uint8_t low = static_cast<uint8_t>(length);
  uint8_t high = static_cast<uint8_t>(length >> 8);
  uint8_t sum = calc_headersum(b, length);
  if (!WriteExact(ctx, file, &low, 1, kOp) || !WriteExact(ctx, file, &high, 1, kOp) ||
      !WriteExact(ctx, file, &sum, 1, kOp) || !WriteExact(ctx, file, b, length, kOp))
    return 0;
  SetLastErrorCode(0);
  return 1;
}

int GetHeader(Job& job, MemberHeader* rec, const std::string& path) {
  static constexpr char kOp[] = "GetHeader";
  File file;
  if (!OpenFileRead(path, &file)) return ReportFailure(job, kOp, 2014, {path, errno});
  FileTimes times;
  if (!GetFileTimes(path, &times)) return ReportFailure(job, kOp, 2015, {errno});
  uint32_t attributes = 0;
  if (!GetFileAttributesW32(path, &attributes)) return ReportFailure(job, kOp, 2016, {path, errno});

  MemberHeader h;
  h.magic = kContainerMagic;
  h.platform = 2;  // Linux writes as the NT family
  h.compression = static_cast<uint8_t>(job.compression_type);
  h.encryption = static_cast<uint8_t>(job.encryption_type);
  h.mode = static_cast<uint8_t>(job.encryption_mode);
  h.order = static_cast<uint8_t>(job.encryption_order);
  h.iv = IvFromHex(job.current_iv.str());
  h.access_time = times.access;
  h.creation_time = times.creation;
  h.write_time = times.write;
  h.attributes = attributes;
  h.name = path;
  h.name_length = static_cast<uint32_t>(path.size()) + 1;
  *rec = std::move(h);
  SetLastErrorCode(0);
  return 1;
}

int skip(Context& ctx, File& file, uint32_t distance) {
  if (!SeekFile(file, distance, SEEK_CUR))
    return ReportFailure(ctx, "skip", 2012, {distance, errno});
  SetLastErrorCode(0);
  return 1;
}

int copy(Context& ctx, File& source, File& target, const MemberHeader& rec, uint32_t header_length,
         uint32_t stored_length) {
  static constexpr char kOp[] = "copy";
  if (!write_header(ctx, target, rec, header_length)) return 0;
  HeapBlock buffer = Allocate(kCopyChunk);
  if (!buffer) return ReportFailure(ctx, kOp, 2008, {kCopyChunk, errno});
  for (uint32_t left = stored_length; left > 0;) {
    if (ctx.Aborted()) {
      SetLastErrorCode(2581);
      return 0;
    }
    uint32_t count = std::min(left, kCopyChunk);
    if (!ReadExact(ctx, source, buffer.get(), count, kOp) ||
        !WriteExact(ctx, target, buffer.get(), count, kOp))
      return 0;
    left -= count;
  }
  SetLastErrorCode(0);
  return 1;
}

int GetContainerType(const std::string& path) {
  File file;
  if (!OpenFileRead(path, &file)) return 0;
  uint8_t head[7];
  if (!ReadAt(file, 0, head, sizeof head)) return 0;
  if (Get32(head + 3) == kContainerMagic) return kKindPlain;
  if (!ReadAt(file, kSfxOffset, head, sizeof head)) return 0;
  return Get32(head + 3) == kContainerMagic ? kKindSfx : 0;
}

int GetLegacyType(const std::string& path) {
  File file;
  if (!OpenFileRead(path, &file)) return 0;
  uint8_t head[7];
  for (int64_t offset : {int64_t{0}, int64_t{kLegacySfxOffset}}) {
    if (!ReadAt(file, offset, head, sizeof head)) return 0;
    for (int i = 0; i < 4; ++i)
      if (std::memcmp(head + 2, kLegacyTags[i], 5) == 0) return (1 << i) | (offset ? 16 : 0);
  }
  return 0;
}

}  // namespace crv
