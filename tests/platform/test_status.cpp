// The failure convention: message texts, the last error code, the log line and the message box.
#include <gtest/gtest.h>

#include <thread>

#include "file.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"
#include "string_table.h"

using namespace crv;

namespace {
TEST(FormatMsg, ConversionsTakeTheirValueFromTheArgument) {
  const struct {
    const char* format;
    std::string expected;
  } kCases[] = {
      {"%s : calc_headersum() failed for headersum %u",
       "x : calc_headersum() failed for headersum 7"},
      {"CRC error (%x != %x)", "CRC error (deadbeef != ffffffff)"},
      {"%08X|%lu|%ld|%d%%", "0000ABCD|4294967296|-5|3%"},
      {"Thread %d at priority %ld created", "Thread 3 at priority 0 created"},
  };
  // Arguments come as a braced list of mixed types, each filling the conversion at its position.
  EXPECT_EQ(FormatMsg(kCases[0].format, {"x", 7u}), kCases[0].expected);
  // -1 printed with %x shows ffffffff, a 32-bit view of the value.
  EXPECT_EQ(FormatMsg(kCases[1].format, {0xDEADBEEFu, -1}), kCases[1].expected);
  // 4294967296 is 2^32; %lu prints it whole, so it is not cut to 32 bits. %% gives a literal
  // percent sign.
  EXPECT_EQ(FormatMsg(kCases[2].format, {0xABCDu, 4294967296ULL, -5L, 3}), kCases[2].expected);
  // A missing argument prints as 0 instead of reading garbage.
  EXPECT_EQ(FormatMsg(kCases[3].format, {3}), kCases[3].expected);
  // A text argument holding a conversion is printed as it stands.
  EXPECT_EQ(FormatMsg("for %s with errno %ld", {"a%sb%n", 2L}), "for a%sb%n with errno 2");
}

TEST(ReportFailure, ShowsLogsAndSetsTheLastErrorCode) {
  ScopedRecordingHost rec;
  ScratchDir dir;
  LogRecord log;
  log.path = dir / "log.txt";
  ASSERT_EQ(OpenFileReadWrite(log.path, &log.file), 1);
  rec.job.log = &log;

  // 2007's text takes %lu and %ld from {1UL, 0L}. The call returns 0, and its caption is the name
  // followed by "()".
  EXPECT_EQ(ReportFailure(rec.job, "read_header", 2007, {1UL, 0L}), 0);
  EXPECT_EQ(GetLastErrorCode(), 2007u);
  ASSERT_EQ(rec.host.messages.size(), 1u);
  EXPECT_EQ(rec.host.messages[0].caption, "read_header()");
  EXPECT_EQ(rec.host.messages[0].text,
            "read_header() : ReadFile() failed for 1 bytes with errno 0");
  EXPECT_EQ(rec.host.messages[0].icon, kIconError);

  // Shown only: nothing more reaches the log.
  ReportFailure(rec.job, "zip", 2556, {}, kReportShow);
  // A report that is only shown still sets the last error code.
  EXPECT_EQ(GetLastErrorCode(), 2556u);
  std::string text = "read_header() : ReadFile() failed for 1 bytes with errno 0\r\n";
  // The log holds only the first report, ended by CRLF.
  EXPECT_EQ(ReadBytes(log.path), std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(ReportFailure, WithoutLogOrHostStillSetsTheCode) {
  Context ctx;
  // A Context with neither host nor log still returns 0 and records the code.
  EXPECT_EQ(ReportFailure(ctx, "des", 2014, {"/x", 2L}), 0);
  EXPECT_EQ(GetLastErrorCode(), 2014u);
  // Failed(0) looks at the last error code: 0 with a code set counts as failure, while 0 with the
  // code cleared does not.
  EXPECT_TRUE(Failed(0));
  SetLastErrorCode(0);
  EXPECT_FALSE(Failed(0));  // nothing to do is not a failure
}

TEST(LastErrorCode, BelongsToTheThreadThatSetIt) {
  SetLastErrorCode(2007);
  // seen_there starts at 1, so reading 0 proves that the new thread stored its own value.
  uint32_t seen_there = 1, left_there = 0;
  std::thread other([&] {
    seen_there = GetLastErrorCode();
    SetLastErrorCode(2581);
    left_there = GetLastErrorCode();
  });
  other.join();
  EXPECT_EQ(seen_there, 0u) << "a new thread starts without a failure";
  EXPECT_EQ(left_there, 2581u);
  EXPECT_EQ(GetLastErrorCode(), 2007u) << "the other thread's failure is not this one's";
  // Clears the code so that later tests on this thread start with none.
  SetLastErrorCode(0);
}

TEST(StringTable, MessagesKeepTheirExactTexts) {
  EXPECT_STREQ(LoadString(2001), "%s : WriteFile() failed for %lu bytes with errno %ld");
  EXPECT_STREQ(LoadString(2559), "%s : CRC error (%x != %x) -> corruption of %s or wrong key !");
  // An id that has no entry gives nullptr.
  EXPECT_EQ(LoadString(1), nullptr);
}
}  // namespace
