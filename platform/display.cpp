// Display texts, following the user's locale for the date order and separators.
#include "display.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

namespace crv {

// For example, a 60-character path ending in "report.txt" keeps 47 - 10 = 37 characters of its
// folder part. That part is cut back to the last '/' within them, then "../report.txt" is
// appended. With no '/' in that prefix the result is just "../report.txt".
std::string ShortenPath(const std::string& path) {
  if (path.size() < 50) return path;
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  long keep = 47 - static_cast<long>(name.size());
  if (keep < 3) keep = 3;
  folder = folder.substr(0, static_cast<size_t>(keep));
  size_t cut = folder.find_last_of('/');
  folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
  return folder + "../" + name;
}

std::string FormatThousands(uint64_t value) {
  const char* sep = nl_langinfo(THOUSEP);
  std::string separator = sep && *sep ? sep : ",";
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before each digit whose count of remaining digits is a multiple of three.
    // For 1234567 (7 digits), the separators fall before positions 1 and 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

std::string FormatGrouped(uint64_t value) {
  char text[64];
  // The ' flag makes printf group digits by the LC_NUMERIC locale.
  std::snprintf(text, sizeof text, "%'llu", static_cast<unsigned long long>(value));
  return text;
}

namespace {
// The locale's time separator: the character between hours and minutes of its time format
// (LC_TIME), ':' where the format does not show one.
char TimeSeparator() {
  const char* fmt = nl_langinfo(T_FMT);
  std::string f = fmt ? fmt : "";
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i] != '%') continue;
    char conversion = f[i + 1];
    // %T and %R expand to hour-colon-minute forms, so their separator is ':'.
    if (conversion == 'T' || conversion == 'R') return ':';
    if (conversion == 'H' || conversion == 'I' || conversion == 'k' || conversion == 'l') {
      // After an hour conversion, the next character is the separator, so "%H.%M.%S" gives '.'.
      // Another conversion, a space or the end of the format right after means ':' is used.
      char next = i + 2 < f.size() ? f[i + 2] : ':';
      return next == '%' || next == ' ' ? ':' : next;
    }
    // Skipping the conversion character keeps "%%H" from being read as an hour.
    ++i;  // the conversion character is no separator
  }
  return ':';
}

// The locale's short-date order (0 month-day-year, 1 day-month-year, 2 year-month-day) and
// separator.
void DateOrder(int* order, char* separator) {
  const char* fmt = nl_langinfo(D_FMT);
  *order = 0;
  *separator = '/';
  if (!fmt) return;
  std::string f = fmt;
  // find_first_of finds the first 'y' or 'Y' anywhere. A year first gives 2, a day before the
  // month gives 1, and anything else keeps 0. For example, "%d.%m.%Y" gives d=0, m=3, y=5, so
  // order 1.
  size_t d = f.find("%d"), m = f.find("%m"), y = f.find_first_of("yY");
  if (y != std::string::npos && y < m && y < d)
    *order = 2;
  else if (d != std::string::npos && m != std::string::npos && d < m)
    *order = 1;
  // The first '/', '.' or '-' in the format is taken as the separator, so "%d.%m.%Y" gives '.'.
  for (char c : f)
    if (c == '/' || c == '.' || c == '-') {
      *separator = c;
      break;
    }
}
}  // namespace

std::string FormatDateText(FILETIME time) {
  time_t seconds = static_cast<time_t>(FileTimeToSeconds(time));
  struct tm tm;
  // gmtime_r splits the seconds into fields with no time-zone offset applied.
  gmtime_r(&seconds, &tm);
  int order;
  char sep;
  DateOrder(&order, &sep);
  int y = tm.tm_year + 1900, m = tm.tm_mon + 1, d = tm.tm_mday;
  char date[32], clock[32], out[80];
  if (order == 2)
    std::snprintf(date, sizeof date, "%04d%c%02d%c%02d", y, sep, m, sep, d);
  else if (order == 1)
    std::snprintf(date, sizeof date, "%02d%c%02d%c%04d", d, sep, m, sep, y);
  else
    std::snprintf(date, sizeof date, "%02d%c%02d%c%04d", m, sep, d, sep, y);
  char tsep = TimeSeparator();
  std::snprintf(clock, sizeof clock, "%02d%c%02d%c%02d", tm.tm_hour, tsep, tm.tm_min, tsep,
                tm.tm_sec);
  // Widths 10 and 8 right-align shorter texts so that listed dates line up in columns.
  std::snprintf(out, sizeof out, "%10s  %8s", date, clock);
  return out;
}

int64_t FileTimeToSeconds(FILETIME time) {
  // A FILETIME counts 10,000,000 ticks per second from 1601. The division drops the fraction, and
  // subtracting 11644473600 seconds moves the origin to 1970.
  return static_cast<int64_t>(time / 10000000ULL) - 11644473600LL;
}

}  // namespace crv
