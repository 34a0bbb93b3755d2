// Filter records, their defaults and copies, a file's filter data, and matching.
#include "filter.h"

#include <cerrno>

#include "dirwalk.h"
#include "path.h"
#include "status.h"
#include "wildcard.h"

namespace crv {

// Three filter sets: stored, working and shown. The dialog hooks below copy stored into working
// into shown on open, working into shown on refresh, and working into stored on OK.
FilterSets g_filters;

namespace {
// FILETIME counts 100-nanosecond ticks, so one second is 10,000,000 ticks and one millisecond is
// 10,000.
constexpr int64_t kTicksPerSecond = 10000000LL;
constexpr int64_t kSecondsPerDay = 86400;

// Days since 1601-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Treats March as the first month so that a leap day falls at the end of a year. Trace for
  // 1601-01-01: y becomes 1600, era 4, yoe 0, doy 306, doe 306, and 4*146097+306-584694 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 584694;  // 584694: 0000-03-01 to 1601-01-01
}

// The inverse of DaysFromCivil: day 0 gives 1601-01-01. The last line moves January and February
// back into the following calendar year.
void CivilFromDays(int64_t days, int* y, unsigned* m, unsigned* d) {
  days += 584694;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (*m <= 2));
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A folder always passes unless sub_folder is set; then its full path is matched. A file is
// matched by its full path with sub_folder set, and by its name part otherwise. Without
// case_sensitive, both pattern and text are upper-cased, and only for ASCII letters.
int MatchName(const NameFilter& filter, const FilterSet& data) {
  const bool is_folder = (data.attrib.attribute & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::string pattern = filter.pattern;
  std::string text = data.name.pattern;
  if (!filter.case_sensitive) {
    pattern = UpperAscii(pattern);
    text = UpperAscii(text);
  }
  if (is_folder) return filter.sub_folder ? MatchWildcard(pattern, text) : 1;
  return MatchWildcard(pattern, filter.sub_folder ? text : NamePart(text));
}

// Months mode compares year*12+month. Days mode counts every month as 30 days, so the gap is
// approximate. For example, day 31 of the previous month gives the same count as day 1 of this
// month.
int MatchDate(const DateFilter& filter, const SystemTime& file, FILETIME now) {
  const SystemTime today = SystemTimeFromFileTime(now);
  switch (filter.type) {
    case kDateBetween: {
      FILETIME t = FileTimeFromSystemTime(file);
      return FileTimeFromSystemTime(filter.from) <= t && t <= FileTimeFromSystemTime(filter.to);
    }
    case kDatePreviousMonths: {
      int32_t current = today.year * 12 + today.month;
      int32_t at = file.year * 12 + file.month;
      return current - filter.months <= at;
    }
    case kDatePreviousDays: {
      uint32_t current = (today.year * 12u + today.month) * 30u + today.day;
      uint32_t at = (file.year * 12u + file.month) * 30u + file.day;
      return current - static_cast<uint32_t>(filter.days) <= at;
    }
    default:
      return 1;
  }
}

// The bounds are inclusive and in whole kilobytes. A type with no case here matches everything.
int MatchSize(const SizeFilter& filter, uint32_t kilobytes) {
  switch (filter.type) {
    case kSizeBetween:
      return filter.min <= kilobytes && kilobytes <= filter.max;
    case kSizeAtLeast:
      return kilobytes >= filter.at_least;
    case kSizeAtMost:
      return kilobytes <= filter.at_most;
    default:
      return 1;
  }
}

// Only the calendar date is copied. The destination keeps its own time of day and day of week.
void CopyDate(SystemTime* destination, const SystemTime& source) {
  destination->year = source.year;
  destination->month = source.month;
  destination->day = source.day;
}
}  // namespace

// Day 0 was a Monday, so (days+1)%7 makes 0 Sunday and 1 Monday.
SystemTime SystemTimeFromFileTime(FILETIME time) {
  const int64_t seconds = static_cast<int64_t>(time / kTicksPerSecond);
  const int64_t days = seconds / kSecondsPerDay;
  const int64_t rest = seconds % kSecondsPerDay;
  int y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  SystemTime st;
  st.year = static_cast<uint16_t>(y);
  st.month = static_cast<uint16_t>(m);
  st.day = static_cast<uint16_t>(d);
  st.day_of_week = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.hour = static_cast<uint16_t>(rest / 3600);
  st.minute = static_cast<uint16_t>(rest / 60 % 60);
  st.second = static_cast<uint16_t>(rest % 60);
  st.milliseconds = static_cast<uint16_t>(time % kTicksPerSecond / 10000);
  return st;
}

// Any time before 1601 yields 0 instead of a negative tick count.
FILETIME FileTimeFromSystemTime(const SystemTime& time) {
  int64_t days = DaysFromCivil(time.year, time.month, time.day);
  int64_t seconds = days * kSecondsPerDay + time.hour * 3600 + time.minute * 60 + time.second;
  if (seconds < 0) return 0;
  return static_cast<FILETIME>(seconds) * kTicksPerSecond +
         static_cast<FILETIME>(time.milliseconds) * 10000;
}

// Resets every field to its default. The date range then runs from midnight one year earlier up to
// now.
int AllocateFilterMember(FilterSet* set, FILETIME now) {
  *set = FilterSet();
  set->date.to = SystemTimeFromFileTime(now);
  SystemTime from = set->date.to;
  from.year = static_cast<uint16_t>(from.year - 1);
  // 29 February has no counterpart a year earlier.
  if (from.month == 2 && from.day == 29 && !IsLeapYear(from.year)) from.day = 28;
  from.hour = from.minute = from.second = from.milliseconds = 0;
  // A round trip through FILETIME gives the weekday of the shifted date.
  from.day_of_week = SystemTimeFromFileTime(FileTimeFromSystemTime(from)).day_of_week;
  set->date.from = from;
  return 1;
}

int AllocateFilterMember(FilterSet* set) {
  return AllocateFilterMember(set, CurrentFileTime());
}

void CopyFilterSet(FilterSet* destination, const FilterSet& source) {
  destination->name = source.name;
  destination->date.all = source.date.all;
  destination->date.type = source.date.type;
  CopyDate(&destination->date.from, source.date.from);
  CopyDate(&destination->date.to, source.date.to);
  destination->date.months = source.date.months;
  destination->date.days = source.date.days;
  destination->size = source.size;
  destination->attrib = source.attrib;
}

// Describes one file as a FilterSet for MatchFilter: its path as the name, its write time in both
// date bounds, and its size in every size field.
int GetFilterFromFile(const Context& ctx, const std::string& path, FilterSet* data,
                      const char* op) {
  AllocateFilterMember(data);
  FindData find;
  if (!FindFileData(path, &find))
    return ReportFailure(ctx, op, 2026, {path, static_cast<long>(errno)});
  data->name.pattern = path;
  data->date.from = data->date.to = SystemTimeFromFileTime(find.write_time);
  // Only the low 32 bits of the size count, floored to kilobytes: 1535 bytes gives 1.
  const uint32_t kilobytes = static_cast<uint32_t>(find.size) / 1024;
  data->size.min = data->size.max = data->size.at_least = data->size.at_most = kilobytes;
  data->attrib.attribute = find.attributes;
  SetLastErrorCode(0);
  return 1;
}

// A part whose all flag is set is skipped. exact needs equal attribute bits; otherwise one shared
// bit is enough.
int MatchFilter(const FilterSet& set, const FilterSet& data, FILETIME now) {
  if (!set.name.all && !MatchName(set.name, data)) return 0;
  if (!set.date.all && !MatchDate(set.date, data.date.from, now)) return 0;
  if (!set.size.all && !MatchSize(set.size, data.size.min)) return 0;
  if (!set.attrib.all) {
    const uint32_t attributes = data.attrib.attribute;
    if (set.attrib.exact ? attributes != set.attrib.attribute
                         : (attributes & set.attrib.attribute) == 0)
      return 0;
  }
  return 1;
}

int MatchFilter(const FilterSet& set, const FilterSet& data) {
  return MatchFilter(set, data, CurrentFileTime());
}

// One shared now gives all three sets the same default date range.
void InitFilterSets() {
  const FILETIME now = CurrentFileTime();
  AllocateFilterMember(&g_filters.stored, now);
  AllocateFilterMember(&g_filters.working, now);
  AllocateFilterMember(&g_filters.shown, now);
}

// Working starts from what was stored, and the display shows that.
void FiltersOnDialogOpen() {
  CopyFilterSet(&g_filters.working, g_filters.stored);
  CopyFilterSet(&g_filters.shown, g_filters.working);
}

// Shows the working set again; stored stays untouched.
void FiltersOnDisplayRefresh() {
  CopyFilterSet(&g_filters.shown, g_filters.working);
}

// Only OK keeps the dialog's changes.
void FiltersOnDialogOk() {
  CopyFilterSet(&g_filters.stored, g_filters.working);
}

}  // namespace crv
