// The local time from the system clock and time zone.
#include "local_time.h"

struct tm LocalTimeNow() {
  time_t now = ::time(nullptr);
  struct tm fields = {};
  ::localtime_r(&now, &fields);
  return fields;
}
