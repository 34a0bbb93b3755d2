// The local time from the system clock and time zone.
#include "local_time.h"

namespace crv {

struct tm LocalTimeNow() {
  time_t now = ::time(nullptr);
  struct tm fields = {};
  ::localtime_r(&now, &fields);
  return fields;
}

}  // namespace crv
