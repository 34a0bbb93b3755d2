// Filter files: a "CRC=" line with the CRC-32 of the body, then one field per line.
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "file.h"
#include "filter.h"
#include "status.h"

namespace crv {

namespace {
// Allows for the longest line SaveFilterToFile can write, since %x prints at most 8 hex digits;
// shorter lines end earlier at their LF.
constexpr size_t kCrcLineMax = 13;  // "CRC=" + 8 hex digits + LF
constexpr size_t kBodyMax = 2048;

// The standard zlib CRC-32, started from 0, over exactly the bytes of the body; SaveFilterToFile
// and LoadFilterFromFile must both hash the same text for the stored value to match.
uint32_t Crc32(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

int WriteText(const Context& ctx, File& file, const std::string& text) {
  // A short write counts as a failure: the report carries the byte count expected and errno.
  if (WriteFile(file, text.data(), text.size()) != static_cast<long>(text.size()))
    return ReportFailure(ctx, "SaveFilterToFile", 2001,
                         {static_cast<unsigned long>(text.size()), static_cast<long>(errno)});
  return 1;
}

// Reads up to kCrcLineMax bytes, stopping after the first LF. -1 on a read error.
long ReadCrcLine(File& file, std::string* line) {
  // Reading one byte at a time leaves the file position just after the LF, so the body read in
  // LoadFilterFromFile starts at the first body byte. For example, "CRC=1a2b" plus LF stops after
  // 9 bytes, while a line without LF stops at 13 bytes. An empty file gives 0.
  char c;
  while (line->size() < kCrcLineMax) {
    long got = ReadFile(file, &c, 1);
    if (got < 0) return -1;
    if (got == 0) break;
    line->push_back(c);
    if (c == '\n') break;
  }
  return static_cast<long>(line->size());
}

// The fields in the order of the body; the scan fills a prefix of them.
void ParseBody(const std::string& body, FilterSet* set) {
  // Sized for %259s plus its terminator; %s stops at the first white space, so only the pattern
  // text up to it is taken.
  char pattern[kPatternMax + 1] = "";
  int name_all = 0, name_case = 0, name_sub = 0, date_all = 0, date_type = 0;
  int from_y = 0, from_m = 0, from_d = 0, to_y = 0, to_m = 0, to_d = 0, months = 0, days = 0;
  int size_all = 0, size_type = 0, attrib_all = 0, exact = 0;
  unsigned long min = 0, max = 0, at_least = 0, at_most = 0;
  long attribute = 0;
  // sscanf stops at the first literal text or number that does not fit and returns how many fields
  // it stored, in format order. For example, a body that ends after the date "nType" line gives n
  // = 6, so only the four name fields and date.all and date.type change. An empty body gives EOF
  // (-1), which changes nothing.
  const int n = std::sscanf(
      body.c_str(),
      "[Name]\nfAll=%d\npszName=%259s\nfCase=%d\nfSubFolder=%d\n[Date]\nfAll=%d\nnType=%d\n"
      "stFrom=%4d%2d%2d\nstTo=%4d%2d%2d\nnMonth=%d\nnDay=%d\n[Size]\nfAll=%d\nnType=%d\n"
      "dwMin=%lu\ndwMax=%lu\ndwAtLeast=%lu\ndwAtMost=%lu\n[Attrib]\nfAll=%d\ndwAttrib=%ld\n"
      "fExact=%d\n",
      &name_all, pattern, &name_case, &name_sub, &date_all, &date_type, &from_y, &from_m, &from_d,
      &to_y, &to_m, &to_d, &months, &days, &size_all, &size_type, &min, &max, &at_least, &at_most,
      &attrib_all, &attribute, &exact);
  // Each part of a date is set on its own; setting one also zeroes day_of_week and hour, while
  // minute, second and milliseconds keep their values.
  auto date_part = [](SystemTime* st, int parsed_from, int n, int value, uint16_t* field) {
    if (n > parsed_from) {
      *field = static_cast<uint16_t>(value);
      st->day_of_week = 0;
      st->hour = 0;
    }
  };
  // Field k (counted from 0) was stored only when n > k, so each test lets a record keep its old
  // value past the point where the scan stopped.
  if (n > 0) set->name.all = name_all;
  if (n > 1) set->name.pattern = pattern;
  if (n > 2) set->name.case_sensitive = name_case;
  if (n > 3) set->name.sub_folder = name_sub;
  if (n > 4) set->date.all = date_all;
  if (n > 5) set->date.type = date_type;
  date_part(&set->date.from, 6, n, from_y, &set->date.from.year);
  date_part(&set->date.from, 7, n, from_m, &set->date.from.month);
  date_part(&set->date.from, 8, n, from_d, &set->date.from.day);
  date_part(&set->date.to, 9, n, to_y, &set->date.to.year);
  date_part(&set->date.to, 10, n, to_m, &set->date.to.month);
  date_part(&set->date.to, 11, n, to_d, &set->date.to.day);
  if (n > 12) set->date.months = months;
  if (n > 13) set->date.days = days;
  if (n > 14) set->size.all = size_all;
  if (n > 15) set->size.type = size_type;
  if (n > 16) set->size.min = static_cast<uint32_t>(min);
  if (n > 17) set->size.max = static_cast<uint32_t>(max);
  if (n > 18) set->size.at_least = static_cast<uint32_t>(at_least);
  if (n > 19) set->size.at_most = static_cast<uint32_t>(at_most);
  if (n > 20) set->attrib.all = attrib_all;
  if (n > 21) set->attrib.attribute = static_cast<uint32_t>(attribute);
  if (n > 22) set->attrib.exact = exact;
}
}  // namespace

std::string FormatFilterBody(const FilterSet& set) {
  const char* format =
      "[Name]\nfAll=%d\npszName=%s\nfCase=%d\nfSubFolder=%d\n[Date]\nfAll=%d\nnType=%d\n"
      "stFrom=%4d%02d%02d\nstTo=%4d%02d%02d\nnMonth=%d\nnDay=%d\n[Size]\nfAll=%d\nnType=%d\n"
      "dwMin=%lu\ndwMax=%lu\ndwAtLeast=%lu\ndwAtMost=%lu\n[Attrib]\nfAll=%d\ndwAttrib=%ld\n"
      "fExact=%d\n";
  const NameFilter& nf = set.name;
  const DateFilter& df = set.date;
  const SizeFilter& sf = set.size;
  const AttribFilter& af = set.attrib;
  // The fixed text and numbers fit in kBodyMax, and the pattern's own length is added, so snprintf
  // does not cut the body.
  std::vector<char> buffer(kBodyMax + nf.pattern.size());
  int n =
      std::snprintf(buffer.data(), buffer.size(), format, nf.all, nf.pattern.c_str(),
                    nf.case_sensitive, nf.sub_folder, df.all, df.type, df.from.year, df.from.month,
                    df.from.day, df.to.year, df.to.month, df.to.day, df.months, df.days, sf.all,
                    sf.type, static_cast<unsigned long>(sf.min), static_cast<unsigned long>(sf.max),
                    static_cast<unsigned long>(sf.at_least), static_cast<unsigned long>(sf.at_most),
                    af.all, static_cast<long>(af.attribute), af.exact);
  // A negative snprintf result (an encoding error) gives an empty body.
  return std::string(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

int SaveFilterToFile(const Context& ctx, const std::string& path, const FilterSet& set) {
  File file;
  if (!CreateFileWrite(path, &file))
    return ReportFailure(ctx, "SaveFilterToFile", 2000, {path, static_cast<long>(errno)});
  const std::string body = FormatFilterBody(set);
  char crc_line[32];
  // %x writes no leading zeros; the "CRC=%x" scan in LoadFilterFromFile reads either form.
  std::snprintf(crc_line, sizeof crc_line, "CRC=%x\n", Crc32(body));
  if (!WriteText(ctx, file, crc_line) || !WriteText(ctx, file, body)) return 0;
  if (!file.Close())
    return ReportFailure(ctx, "SaveFilterToFile", 2001,
                         {static_cast<unsigned long>(body.size()), static_cast<long>(errno)});
  // Success clears the status code that earlier failures left.
  SetLastErrorCode(0);
  return 1;
}

int LoadFilterFromFile(const Context& ctx, const std::string& path, FilterSet* set) {
  File file;
  if (!OpenFileRead(path, &file))
    return ReportFailure(ctx, "LoadFilterFromFile", 2014, {path, static_cast<long>(errno)});
  std::string crc_line;
  if (ReadCrcLine(file, &crc_line) < 0)
    return ReportFailure(ctx, "LoadFilterFromFile", 2007,
                         {static_cast<unsigned long>(kCrcLineMax), static_cast<long>(errno)});
  // The body is everything after the CRC line, up to kBodyMax bytes; resizing to the count
  // actually read keeps the CRC over the real bytes only.
  std::string body(kBodyMax, '\0');
  long got = ReadFile(file, body.data(), kBodyMax);
  if (got < 0)
    return ReportFailure(ctx, "LoadFilterFromFile", 2007,
                         {static_cast<unsigned long>(kBodyMax), static_cast<long>(errno)});
  body.resize(static_cast<size_t>(got));
  const uint32_t computed = Crc32(body);
  unsigned stored = 0;
  // A CRC line that does not parse counts as a mismatch, so an empty file loads nothing.
  const bool parsed = std::sscanf(crc_line.c_str(), "CRC=%x", &stored) == 1;
  // Both values go into the report, and the set is not touched until the check passes.
  if (!parsed || computed != stored)
    return ReportFailure(ctx, "LoadFilterFromFile", 2559, {computed, stored, path});
  ParseBody(body, set);
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
