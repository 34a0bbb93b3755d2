// Filters: wildcard rules, the four filters on file data, collecting a file's data, and filter
// files with their CRC line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "filter.h"
#include "job.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"
#include "wildcard.h"

using namespace crv;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Fields left out default to 0, so At(y, m, d) is that day's midnight.
FILETIME At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  SystemTime st;
  st.year = static_cast<uint16_t>(year);
  st.month = static_cast<uint16_t>(month);
  st.day = static_cast<uint16_t>(day);
  st.hour = static_cast<uint16_t>(hour);
  st.minute = static_cast<uint16_t>(minute);
  st.second = static_cast<uint16_t>(second);
  return FileTimeFromSystemTime(st);
}

// The data of a file as GetFilterFromFile collects it, built by hand.
FilterSet FileData(const std::string& path, FILETIME written, uint32_t bytes, uint32_t attributes) {
  // The data of a file is a FilterSet whose fields hold values instead of limits.
  FilterSet data;
  // The write time doubles as "now" here, so fields not set below keep their defaults.
  AllocateFilterMember(&data, written);
  data.name.pattern = path;
  data.date.from = data.date.to = SystemTimeFromFileTime(written);
  // Whole kilobytes by integer division: 2047 bytes give 1 KB and 2048 give 2 KB. The size filter
  // cases rely on this.
  data.size.min = data.size.max = data.size.at_least = data.size.at_most = bytes / 1024;
  data.attrib.attribute = attributes;
  return data;
}

struct WildcardCase {
  const char* pattern;
  const char* text;
  int matches;
};

class WildcardTest : public testing::TestWithParam<WildcardCase> {};

// MatchWildcard returns 1 only when the pattern covers the whole text.
TEST_P(WildcardTest, MatchesWholeText) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.matches)
      << "pattern '" << c.pattern << "' text '" << c.text << "'";
}

// Each case pairs a pattern and a text with the 0 or 1 expected.
INSTANTIATE_TEST_SUITE_P(
    Rules, WildcardTest,
    testing::Values(
        // "*" takes any run, including none.
        WildcardCase{"*", "", 1}, WildcardCase{"*", "abc", 1}, WildcardCase{"a*c", "ac", 1},
        WildcardCase{"a*c", "abbbc", 1}, WildcardCase{"a*c", "abcd", 0},
        WildcardCase{"*.TXT", "README.TXT", 1}, WildcardCase{"*.TXT", "README.TXS", 0},
        WildcardCase{"*a*b", "aaaaaaaaaaaaaaaaaaaab", 1},
        // "?" takes exactly one character; "*?" and "?*" after "*" are taken together.
        WildcardCase{"a?c", "abc", 1}, WildcardCase{"a?c", "ac", 0},
        WildcardCase{"a*?*c", "abc", 1}, WildcardCase{"a*?*c", "ac", 0},
        WildcardCase{"*??", "a", 0}, WildcardCase{"*??", "ab", 1},
        // When the text is used up only a single "*" may be left.
        WildcardCase{"", "", 1}, WildcardCase{"", "a", 0}, WildcardCase{"abc*", "abc", 1},
        WildcardCase{"abc**", "abc", 0}, WildcardCase{"abc?", "abc", 0},
        // Sets, negation, ranges in either order, escapes inside a set.
        WildcardCase{"[abc]x", "bx", 1}, WildcardCase{"[abc]x", "dx", 0},
        WildcardCase{"[!abc]x", "bx", 0}, WildcardCase{"[!abc]x", "dx", 1},
        WildcardCase{"[^abc]x", "dx", 1}, WildcardCase{"[^abc]x", "ax", 0},
        WildcardCase{"[a-c]", "b", 1}, WildcardCase{"[c-a]", "b", 1}, WildcardCase{"[a-c]", "d", 0},
        WildcardCase{"[\\]]", "]", 1}, WildcardCase{"[a\\-z]", "-", 1},
        WildcardCase{"[a\\-z]", "b", 0}, WildcardCase{"[a-]", "-", 1},
        WildcardCase{"*[0-9].log", "x7.log", 1},
        // "\" outside a set takes the next character literally.
        WildcardCase{"\\*", "*", 1}, WildcardCase{"\\*", "a", 0}, WildcardCase{"\\a", "a", 1},
        WildcardCase{"a\\?", "ab", 0},
        // Invalid patterns match nothing, even text that a prefix would match.
        WildcardCase{"[]", "]", 0}, WildcardCase{"[]a]", "]", 0}, WildcardCase{"[!]", "x", 0},
        WildcardCase{"[abc", "a", 0}, WildcardCase{"abc\\", "abc\\", 0},
        WildcardCase{"x*[ab", "xa", 0}, WildcardCase{"a[b-", "ab", 0},
        WildcardCase{"b*[x", "a", 0}));

// Unclosed or empty sets, a trailing backslash and a range without an end are rejected. A reversed
// range such as "[z-a]" is accepted.
TEST(Wildcard, InvalidPatternsAreRecognised) {
  for (const char* bad : {"[]", "[]a]", "[!]", "[^]", "[abc", "abc\\", "[a\\", "[a-", "x[a-\\"})
    EXPECT_EQ(IsValidPattern(bad), 0) << bad;
  for (const char* good : {"*", "", "[a-]", "[\\]]", "\\\\", "a[!b]c", "[z-a]"})
    EXPECT_EQ(IsValidPattern(good), 1) << good;
}

TEST(Wildcard, ManyStarsOnLongTextEndQuickly) {
  std::string text(20000, 'a');
  // Same star count as below, but the pattern needs a 'b' that the text never has, so it must
  // fail.
  EXPECT_EQ(MatchWildcard("*a*a*a*a*a*a*a*b", text), 0);
  // Ends in 'a', so it matches the text of 20000 'a's.
  EXPECT_EQ(MatchWildcard("*a*a*a*a*a*a*a*a", text), 1);
}

TEST(SystemTime, ConvertsBothWays) {
  SystemTime st = SystemTimeFromFileTime(FileTimeFromUnix(889099200));  // 1998-03-05 12:00 UTC
  EXPECT_EQ(st.year, 1998);
  EXPECT_EQ(st.month, 3);
  EXPECT_EQ(st.day, 5);
  EXPECT_EQ(st.hour, 12);
  EXPECT_EQ(st.day_of_week, 4);  // a Thursday
  EXPECT_EQ(FileTimeFromSystemTime(st), FileTimeFromUnix(889099200));
  // FILETIME counts from the start of 1601, so that moment is 0.
  EXPECT_EQ(At(1601, 1, 1), 0u);
  // The last second of a leap day must convert exactly.
  EXPECT_EQ(At(2000, 2, 29, 23, 59, 59), FileTimeFromUnix(951868799));
}

TEST(FilterDefaults, AreTheBuiltInOnes) {
  FilterSet set;
  // Defaults are built relative to the "now" given here: 14:30:15 on that date.
  AllocateFilterMember(&set, At(1998, 3, 5, 14, 30, 15));
  EXPECT_EQ(set.name.all, 1);
  EXPECT_EQ(set.name.pattern, "*");
  EXPECT_EQ(set.date.type, 4);
  // From is the same date one year earlier, at midnight.
  EXPECT_EQ(set.date.from.year, 1997);
  EXPECT_EQ(set.date.from.month, 3);
  EXPECT_EQ(set.date.from.day, 5);
  EXPECT_EQ(set.date.from.hour, 0);
  // To is "now", keeping its hour.
  EXPECT_EQ(set.date.to.year, 1998);
  EXPECT_EQ(set.date.to.hour, 14);
  EXPECT_EQ(set.date.months, 3);
  EXPECT_EQ(set.date.days, 30);
  EXPECT_EQ(set.size.type, 4);
  // Size defaults: at most 10000 KB, at least 1 KB.
  EXPECT_EQ(set.size.max, 10000u);
  EXPECT_EQ(set.size.at_least, 1u);
  EXPECT_EQ(set.attrib.attribute, 167u);
  EXPECT_EQ(set.attrib.exact, 0);

  // A leap day has no day of the same date a year earlier.
  AllocateFilterMember(&set, At(2000, 2, 29, 10));
  // A year before the leap day falls back to the last day of February.
  EXPECT_EQ(set.date.from.year, 1999);
  EXPECT_EQ(set.date.from.day, 28);
}

TEST(FilterCopy, TakesOnlyTheDateOfFromAndTo) {
  FilterSet source, destination;
  AllocateFilterMember(&source, At(1998, 3, 5, 14, 30, 15));
  AllocateFilterMember(&destination, At(2001, 7, 9, 8, 1, 2));
  source.name.pattern = "*.doc";
  source.size.type = 2;
  // Every part is copied, but from and to take only the date. Their time of day stays the
  // destination's.
  CopyFilterSet(&destination, source);
  EXPECT_EQ(destination.name.pattern, "*.doc");
  EXPECT_EQ(destination.size.type, 2);
  EXPECT_EQ(destination.date.to.year, 1998);
  EXPECT_EQ(destination.date.to.day, 5);
  // 08:01 is the destination's own time; source's 14:30 was not copied.
  EXPECT_EQ(destination.date.to.hour, 8);  // the time stays the destination's
  EXPECT_EQ(destination.date.to.minute, 1);
}

TEST(FilterSets, CopiesFollowTheAddItemsDialog) {
  // Resets the three global copies, so this test does not depend on one that ran before.
  InitFilterSets();
  g_filters.stored.name.pattern = "*.stored";
  // Opening the dialog copies the stored set into the working and shown sets.
  FiltersOnDialogOpen();
  EXPECT_EQ(g_filters.working.name.pattern, "*.stored");
  EXPECT_EQ(g_filters.shown.name.pattern, "*.stored");
  // Edits go to the working set only. The shown set follows only on a refresh.
  g_filters.working.name.pattern = "*.edited";
  EXPECT_EQ(g_filters.shown.name.pattern, "*.stored");
  // A refresh copies working to shown, but stored keeps its value until OK.
  FiltersOnDisplayRefresh();
  EXPECT_EQ(g_filters.shown.name.pattern, "*.edited");
  EXPECT_EQ(g_filters.stored.name.pattern, "*.stored");
  // OK copies the working set into the stored one.
  FiltersOnDialogOk();
  EXPECT_EQ(g_filters.stored.name.pattern, "*.edited");
}

const FILETIME kNow = At(1998, 3, 5, 12);

TEST(NameFilter, CaseSensitivity) {
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  set.name.all = 0;
  set.name.pattern = "*.TXT";
  FilterSet file = FileData("/home/u/readme.txt", kNow, 10, FILE_ATTRIBUTE_ARCHIVE);
  // Matching is case-insensitive by default, so *.TXT matches readme.txt.
  EXPECT_EQ(MatchFilter(set, file, kNow), 1);
  set.name.case_sensitive = 1;
  EXPECT_EQ(MatchFilter(set, file, kNow), 0);
  set.name.all = 1;  // lets everything pass
  EXPECT_EQ(MatchFilter(set, file, kNow), 1);
}

// Without sub_folder the pattern is matched against the last part of the path only. "A.TXT" has no
// TEMP in it, so it fails.
TEST(NameFilter, SubFolderMatchesTheFullPath) {
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  set.name.all = 0;
  set.name.pattern = "*TEMP*";
  FilterSet file = FileData("/data/TEMP/A.TXT", kNow, 10, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(MatchFilter(set, file, kNow), 0);
  set.name.sub_folder = 1;
  // With sub_folder the full path is matched, so the folder name TEMP counts.
  EXPECT_EQ(MatchFilter(set, file, kNow), 1);
}

TEST(NameFilter, FoldersPassUnlessSubFolderIsOn) {
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  set.name.all = 0;
  set.name.pattern = "*.txt";
  FilterSet folder = FileData("/data/docs", kNow, 0, FILE_ATTRIBUTE_DIRECTORY);
  // A folder passes a name filter without sub_folder, whatever its name.
  EXPECT_EQ(MatchFilter(set, folder, kNow), 1);
  set.name.sub_folder = 1;
  // With sub_folder the folder's own full path must match, and /data/docs fails *.txt.
  EXPECT_EQ(MatchFilter(set, folder, kNow), 0);
  set.name.pattern = "/data/*";
  EXPECT_EQ(MatchFilter(set, folder, kNow), 1);
}

struct DateCase {
  int type;
  FILETIME file;
  int passes;
};

TEST(DateFilter, Types) {
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  set.date.all = 0;
  set.date.days = 30;
  set.date.months = 3;
  set.date.from = SystemTimeFromFileTime(At(1998, 1, 1));
  set.date.to = SystemTimeFromFileTime(At(1998, 1, 31));
  // "Now" is kNow, 12:00, with 30 days and 3 months. 1998-02-05 00:00 passes even though it is
  // more than 30 days before noon: the limit is midnight of the day 30 days back, so one second
  // earlier fails. A date after "now" passes too, since only a lower limit applies.
  const DateCase cases[] = {
      // Previous N days: every month counts 30 days, so 1998-02-05 is 30 days before 03-05.
      {4, At(1998, 2, 5), 1},
      {4, At(1998, 2, 4, 23, 59, 59), 0},
      {4, At(1999, 1, 1), 1},
      // Previous N months by month numbers.
      {2, At(1997, 12, 1), 1},
      {2, At(1997, 11, 30), 0},
      // Between from and to, both ends included, to the second.
      {1, At(1998, 1, 1), 1},
      {1, At(1998, 1, 31), 1},
      {1, At(1998, 1, 31, 0, 0, 1), 0},
      {1, At(1997, 12, 31, 23, 59, 59), 0},
      // Any other type has no date condition.
      {3, At(1900, 1, 1), 1},
      {0, At(1900, 1, 1), 1},
  };
  for (const DateCase& c : cases) {
    set.date.type = c.type;
    FilterSet file = FileData("/f", c.file, 10, FILE_ATTRIBUTE_ARCHIVE);
    // The file's write time sits in date.from, read here only for the failure text.
    SystemTime st = file.date.from;
    EXPECT_EQ(MatchFilter(set, file, kNow), c.passes)
        << "type " << c.type << " file " << st.year << "-" << st.month << "-" << st.day;
  }
}

struct SizeCase {
  int type;
  uint32_t bytes;
  int passes;
};

TEST(SizeFilter, TypesInWholeKilobytes) {
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  set.size.all = 0;
  set.size.min = 2;
  set.size.max = 3;
  set.size.at_least = 1;
  set.size.at_most = 1;
  // Sizes are compared in whole kilobytes. 1023 bytes is 0 KB and fails "at least 1"; 4095 bytes
  // is 3 KB and passes "between 2 and 3".
  const SizeCase cases[] = {
      {2, 1023, 0}, {2, 1024, 1},             // of at least 1 KB
      {4, 2047, 1}, {4, 2048, 0},             // of at most 1 KB
      {1, 2047, 0}, {1, 2048, 1},             // between 2 and 3 KB
      {1, 4095, 1}, {1, 4096, 0}, {7, 0, 1},  // other types pass
  };
  for (const SizeCase& c : cases) {
    set.size.type = c.type;
    EXPECT_EQ(MatchFilter(set, FileData("/f", kNow, c.bytes, FILE_ATTRIBUTE_ARCHIVE), kNow),
              c.passes)
        << "type " << c.type << " bytes " << c.bytes;
  }
}

TEST(AttributeFilter, SharedBitsOrExactMatch) {
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  set.attrib.all = 0;
  set.attrib.attribute = FILE_ATTRIBUTE_HIDDEN;
  FilterSet hidden_read_only = FileData("/f", kNow, 10, 3);
  // Without exact, sharing any bit is enough: the file's value 3 shares the hidden bit.
  EXPECT_EQ(MatchFilter(set, hidden_read_only, kNow), 1);
  set.attrib.exact = 1;
  // With exact, the file's attributes must equal the filter value, and 3 does not equal the hidden
  // bit alone.
  EXPECT_EQ(MatchFilter(set, hidden_read_only, kNow), 0);
  set.attrib.attribute = 3;
  // Once the filter value is also 3, the exact match passes.
  EXPECT_EQ(MatchFilter(set, hidden_read_only, kNow), 1);
  set.attrib.exact = 0;
  set.attrib.attribute = FILE_ATTRIBUTE_READONLY;
  // An archive-only file shares no bit with read-only, so it fails.
  EXPECT_EQ(MatchFilter(set, FileData("/f", kNow, 10, FILE_ATTRIBUTE_ARCHIVE), kNow), 0);
}

// All four filters are active. The name matches *.txt, the date lies within the default 30 days,
// and the size is 0 KB.
TEST(AllFilters, TheFirstFailingOneDecides) {
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  set.name.all = set.date.all = set.size.all = set.attrib.all = 0;
  set.name.pattern = "*.txt";
  FilterSet file = FileData("/a/b.txt", At(1998, 3, 1), 500, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(MatchFilter(set, file, kNow), 1);
  // The file's size is read from size.min, so raising only that field is enough to fail the size
  // filter.
  file.size.min = 10001;  // over the 10000 KB limit
  EXPECT_EQ(MatchFilter(set, file, kNow), 0);
}

TEST(GetFilterFromFile, CollectsTheFilesData) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  const std::string path = dir / ".notes.txt";
  // 5000 bytes give 4 KB by integer division.
  WriteBytes(path, std::vector<uint8_t>(5000, 'x'));
  FileTimes times;
  times.access = times.write = At(1998, 2, 5, 10, 20, 30);
  ASSERT_TRUE(SetFileTimes(path, times));
  // Read-only mode gives the read-only attribute, the leading dot in the name gives hidden, and
  // archive is also set.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);

  FilterSet data;
  // The file's full path becomes the name pattern. Its write time fills both from and to.
  ASSERT_EQ(GetFilterFromFile(recording.job, path, &data), 1);
  EXPECT_EQ(data.name.pattern, path);
  EXPECT_EQ(data.date.from.year, 1998);
  EXPECT_EQ(data.date.from.month, 2);
  EXPECT_EQ(data.date.from.day, 5);
  EXPECT_EQ(data.date.to.hour, 10);
  EXPECT_EQ(data.size.min, 4u);
  EXPECT_EQ(data.size.at_most, 4u);
  EXPECT_EQ(data.attrib.attribute,
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_TRUE(recording.host.messages.empty());
}

TEST(GetFilterFromFile, MissingFileIsReported) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  FilterSet data;
  EXPECT_EQ(GetFilterFromFile(recording.job, dir / "gone", &data), 0);
  // A missing file gives code 2026 and one message box that includes errno 2.
  EXPECT_EQ(GetLastErrorCode(), 2026u);
  ASSERT_EQ(recording.host.messages.size(), 1u);
  EXPECT_EQ(recording.host.messages[0].caption, "GetFilterFromFile()");
  EXPECT_EQ(recording.host.messages[0].text,
            "GetFilterFromFile() : FindFirstFile() failed for " + (dir / "gone") + " with errno 2");
}

FilterSet SampleSet() {
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  // In order: all, pattern, case sensitive, sub-folder. These match the fAll, pszName, fCase and
  // fSubFolder lines of the body below.
  set.name = NameFilter{0, "*.doc", 1, 1};
  set.date.all = 0;
  set.date.type = 1;
  set.date.from = SystemTimeFromFileTime(At(1997, 1, 2));
  set.date.to = SystemTimeFromFileTime(At(1998, 12, 31, 18));
  set.date.months = 7;
  set.date.days = 45;
  // In order: all, type, min, max, at least, at most, as written by the dwMin through dwAtMost
  // lines.
  set.size = SizeFilter{0, 1, 3, 9, 2, 99};
  set.attrib = AttribFilter{0, 35, 1};
  return set;
}

TEST(FilterFile, IsTheCrcLineAndTheBody) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  const std::string body =
      "[Name]\nfAll=0\npszName=*.doc\nfCase=1\nfSubFolder=1\n"
      "[Date]\nfAll=0\nnType=1\nstFrom=19970102\nstTo=19981231\nnMonth=7\nnDay=45\n"
      "[Size]\nfAll=0\nnType=1\ndwMin=3\ndwMax=9\ndwAtLeast=2\ndwAtMost=99\n"
      "[Attrib]\nfAll=0\ndwAttrib=35\nfExact=1\n";
  EXPECT_EQ(FormatFilterBody(SampleSet()), body);
  ASSERT_EQ(SaveFilterToFile(recording.job, dir / "a.flt", SampleSet()), 1);
  char crc_line[32];
  // The CRC is zlib's crc32 of the body alone, written in lower-case hex without leading zeros
  // after "CRC=".
  std::snprintf(crc_line, sizeof crc_line, "CRC=%lx\n",
                crc32(0L, reinterpret_cast<const Bytef*>(body.data()), body.size()));
  // The file is the CRC line followed by the body. Dates are written as YYYYMMDD, with no time.
  EXPECT_EQ(Text(ReadBytes(dir / "a.flt")), crc_line + body);
}

TEST(FilterFile, RoundTrip) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  ASSERT_EQ(SaveFilterToFile(recording.job, dir / "a.flt", SampleSet()), 1);
  FilterSet loaded;
  // Loaded into a set with other defaults, so the checks show that the loaded values replaced
  // them.
  AllocateFilterMember(&loaded, At(2005, 6, 7, 8, 9, 10));
  ASSERT_EQ(LoadFilterFromFile(recording.job, dir / "a.flt", &loaded), 1);
  // Every field written survives the save and load.
  EXPECT_EQ(FormatFilterBody(loaded), FormatFilterBody(SampleSet()));
  // Only the dates are read: the hour becomes 0, the minutes stay.
  EXPECT_EQ(loaded.date.to.hour, 0);
  EXPECT_EQ(loaded.date.to.minute, 9);
  EXPECT_TRUE(recording.host.messages.empty());
}

TEST(FilterFile, OneEditedCharacterIsACrcError) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  const std::string path = dir / "a.flt";
  ASSERT_EQ(SaveFilterToFile(recording.job, path, SampleSet()), 1);
  std::string text = Text(ReadBytes(path));
  // The '9' is the seventh character of "dwMax=9", at offset 6. Changing it keeps the length but
  // changes the CRC.
  const size_t at = text.find("dwMax=9");
  text[at + 6] = '8';
  WriteBytes(path, Bytes(text));
  const std::string body = text.substr(text.find('\n') + 1);
  const unsigned long computed =
      crc32(0L, reinterpret_cast<const Bytef*>(body.data()), body.size());
  // The stored CRC text runs from after "CRC=" (4 characters) to the end of the first line.
  const std::string stored = text.substr(4, text.find('\n') - 4);

  FilterSet set;
  AllocateFilterMember(&set, kNow);
  const std::string before = FormatFilterBody(set);
  // The mismatch gives code 2559.
  EXPECT_EQ(LoadFilterFromFile(recording.job, path, &set), 0);
  EXPECT_EQ(GetLastErrorCode(), 2559u);
  // A failed load leaves the set as it was before the call.
  EXPECT_EQ(FormatFilterBody(set), before);
  ASSERT_EQ(recording.host.messages.size(), 1u);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%lx", computed);
  EXPECT_EQ(recording.host.messages[0].caption, "LoadFilterFromFile()");
  EXPECT_EQ(recording.host.messages[0].text, "LoadFilterFromFile() : CRC error (" +
                                                 std::string(hex) + " != " + stored +
                                                 ") -> corruption of " + path + " or wrong key !");
}

TEST(FilterFile, ShortCrcLoads) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  // Find a pattern whose body has a CRC of fewer than eight hex digits.
  FilterSet set = SampleSet();
  // Tries patterns until the body's CRC has at most seven hex digits. About one value in sixteen
  // qualifies.
  for (int i = 0;; ++i) {
    set.name.pattern = "*" + std::to_string(i) + ".doc";
    const std::string body = FormatFilterBody(set);
    if (crc32(0L, reinterpret_cast<const Bytef*>(body.data()), body.size()) < 0x10000000) break;
  }
  ASSERT_EQ(SaveFilterToFile(recording.job, dir / "a.flt", set), 1);
  const std::string text = Text(ReadBytes(dir / "a.flt"));
  // "CRC=" plus at most seven digits puts the line end before offset 12, so a CRC without leading
  // zeros is short.
  ASSERT_LT(text.find('\n'), 12u);
  FilterSet loaded;
  AllocateFilterMember(&loaded, kNow);
  // A short CRC line still loads.
  ASSERT_EQ(LoadFilterFromFile(recording.job, dir / "a.flt", &loaded), 1);
  EXPECT_EQ(loaded.name.pattern, set.name.pattern);
  EXPECT_EQ(loaded.attrib.exact, 1);
}

TEST(FilterFile, PatternWithABlankIsCutAndLaterFieldsStay) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  FilterSet saved = SampleSet();
  saved.name.pattern = "my file*";
  // The pattern is saved with its blank, and the whole body is covered by the CRC.
  ASSERT_EQ(SaveFilterToFile(recording.job, dir / "a.flt", saved), 1);
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  set.name.all = 1;
  set.size.max = 777;
  ASSERT_EQ(LoadFilterFromFile(recording.job, dir / "a.flt", &set), 1);
  EXPECT_EQ(set.name.all, 0);
  // The pattern is cut at the blank. The load still returns 1.
  EXPECT_EQ(set.name.pattern, "my");
  // Fields after the cut pattern are not read and keep their earlier values: case sensitivity
  // stays 0 although 1 was saved, and size.max stays 777.
  EXPECT_EQ(set.name.case_sensitive, 0);
  EXPECT_EQ(set.date.type, 4);
  EXPECT_EQ(set.size.max, 777u);
  EXPECT_EQ(set.attrib.exact, 0);
}

TEST(FilterFile, Failures) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  // A missing filter file gives code 2014 with errno 2.
  EXPECT_EQ(LoadFilterFromFile(recording.job, dir / "none.flt", &set), 0);
  EXPECT_EQ(GetLastErrorCode(), 2014u);
  EXPECT_EQ(
      recording.host.messages.back().text,
      "LoadFilterFromFile() : CreateFile(read) failed for " + (dir / "none.flt") + " with errno 2");

  // Saving into a folder that does not exist gives code 2000, as for list files.
  EXPECT_EQ(SaveFilterToFile(recording.job, dir / "no/such.flt", set), 0);
  EXPECT_EQ(GetLastErrorCode(), 2000u);
  EXPECT_EQ(recording.host.messages.back().text,
            "SaveFilterToFile() : CreateFile(write) failed for " + (dir / "no/such.flt") +
                " with errno 2");

  // A file without a CRC line does not load, even an empty one.
  WriteBytes(dir / "empty.flt", {});
  // An empty file has no CRC line and fails with 2559, the same code as a CRC mismatch.
  EXPECT_EQ(LoadFilterFromFile(recording.job, dir / "empty.flt", &set), 0);
  EXPECT_EQ(GetLastErrorCode(), 2559u);
}

TEST(FilterFile, WriteFailureIsReported) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  FilterSet set;
  AllocateFilterMember(&set, kNow);
  // Makes the second write fail with ENOSPC.
  SetWriteFault(2, ENOSPC);
  EXPECT_EQ(SaveFilterToFile(recording.job, dir / "a.flt", set), 0);
  SetWriteFault(0, 0);
  EXPECT_EQ(GetLastErrorCode(), 2001u);
  // The failed write's size equals the body size, so the CRC line is the first write and the body
  // is the second.
  EXPECT_EQ(recording.host.messages.back().text, "SaveFilterToFile() : WriteFile() failed for " +
                                                     std::to_string(FormatFilterBody(set).size()) +
                                                     " bytes with errno 28");
}

}  // namespace
