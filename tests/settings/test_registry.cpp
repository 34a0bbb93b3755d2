// The settings store: every value of the table stored and read back with its type, the exact
// failure texts, sections created on first write, and two processes writing at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "job.h"
#include "recording_host.h"
#include "registry.h"
#include "scratch.h"
#include "settings_table.h"
#include "status.h"

using namespace crv;

namespace {
// Points the settings folder at a fresh scratch folder for one test.
class StoreTest : public ::testing::Test {
 protected:
  // Saves any existing XDG_CONFIG_HOME, keeping "unset" apart from "set", so TearDown can put back
  // exactly what was there. It then points the variable at a "config" folder inside the scratch
  // folder, so every store call in the test reads and writes there.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_old_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  }
  void TearDown() override {
    // Closes the process's connection before the variable changes back, so a later test does not
    // go on using the store in this test's scratch folder.
    CloseRegistry();
    if (had_old_)
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

  ScratchDir dir_;
  // Declared before ctx_, because ctx_ binds to rec_.job and members are set up in declaration
  // order. Every call made through ctx_ therefore records its messages in rec_.host.messages,
  // which the tests inspect.
  ScopedRecordingHost rec_;
  Context& ctx_ = rec_.job;
  std::string old_;
  bool had_old_ = false;
};

// The bytes a row's value is stored as, by type.
std::vector<uint8_t> StoredBytes(const SettingRow& row, Settings& s) {
  // The field is a variant that points into s, and the branch taken depends on which pointer type
  // it holds.
  SettingField field = row.field(s);
  if (auto* n = std::get_if<uint32_t*>(&field)) {
    uint32_t v = **n;
    // Least significant byte first: 500 (0x1F4) becomes {0xF4, 0x01, 0x00, 0x00}.
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }
  if (auto* t = std::get_if<std::string*>(&field)) {
    // Text is stored with its terminating zero, so "crv98" takes 6 bytes.
    std::vector<uint8_t> bytes((*t)->begin(), (*t)->end());
    bytes.push_back(0);
    return bytes;
  }
  // Any field that is neither a number nor text must be a SystemTime. std::get throws if the
  // variant holds something else.
  auto b = SystemTimeBytes(*std::get<SystemTime*>(field));
  return std::vector<uint8_t>(b.begin(), b.end());
}

TEST_F(StoreTest, EveryRowIsStoredTypedAndReadBack) {
  Settings defaults = BuiltInDefaults("/home/u/start");
  for (size_t i = 0; i < kSettingRowCount; ++i) {
    const SettingRow& row = kSettingRows[i];
    // Sealed rows are skipped here and covered by the next test.
    if (row.sealed) continue;
    SCOPED_TRACE(std::string(row.section) + "\\" + row.name);
    ASSERT_EQ(StoreSetting(ctx_, row, defaults), 1);
  }
  Settings loaded;
  for (size_t i = 0; i < kSettingRowCount; ++i) {
    const SettingRow& row = kSettingRows[i];
    if (row.sealed) continue;
    SCOPED_TRACE(std::string(row.section) + "\\" + row.name);
    RegKey key;
    ASSERT_EQ(OpenRegKey(ctx_, &key, kRegProduct, row.section), 1);
    // The buffer holds the row's largest size. QueryRegValue lowers size to the bytes it actually
    // returned, and the resize trims the buffer to match before the exact comparison.
    std::vector<uint8_t> raw(row.size);
    uint32_t size = row.size;
    ASSERT_EQ(QueryRegValue(ctx_, key, row.name, raw.data(), row.type, &size), 1);
    raw.resize(size);
    EXPECT_EQ(raw, StoredBytes(row, defaults));
    // Checks the decoded path as well: QuerySetting fills loaded, and comparing its bytes shows
    // the round trip kept the value.
    ASSERT_EQ(QuerySetting(ctx_, key, row, &loaded), 1);
    EXPECT_EQ(StoredBytes(row, loaded), StoredBytes(row, defaults));
  }
  // The host gets a message for every failure, so an empty list means no call failed along the
  // way.
  EXPECT_TRUE(rec_.host.messages.empty());
}

// The key set and the check value reach the store only sealed, through the login code: storing
// such a row from the settings, which hold the keys in the clear, writes nothing.
TEST_F(StoreTest, SealedRowsAreNeverStoredInTheClear) {
  Settings settings = BuiltInDefaults("/home/u/start");
  // A non-empty login key shows that nothing is written even when there is something to write.
  settings.passwords.login_key = "00112233445566778899AABBCCDDEEFF";
  size_t sealed = 0;
  for (size_t i = 0; i < kSettingRowCount; ++i) {
    const SettingRow& row = kSettingRows[i];
    if (!row.sealed) continue;
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StoreSetting(ctx_, row, settings), 0);
    ++sealed;
  }
  EXPECT_EQ(sealed, 11u);  // "Login Key" and the ten key-set values
  // The last error left behind is the write-failure code, the same 2035 reported when a key opened
  // for reading is written.
  EXPECT_EQ(GetLastErrorCode(), 2035u);
  ASSERT_FALSE(rec_.host.messages.empty());
  // The first message belongs to the first sealed row in the table. Errno 13 is EACCES.
  EXPECT_EQ(rec_.host.messages[0].text,
            "SetRegValue() : RegSetValueEx() failed for value Software\\Brindlecap GmbH\\Corvid "
            "98\\CurrentVersion\\Login Key with errno 13");
  RegKey key;
  EXPECT_EQ(OpenRegKey(ctx_, &key, kRegProduct, "Passwords"), 0);  // nothing was written
}

// A plain test without the fixture: it never touches the store and only fills the global
// g_settings. TMPDIR is set so the temp folder default is predictable, and it is unset afterwards.
TEST(BuiltInDefaults, NamesLieInTheStartFolderAndKeysHaveTheirLengths) {
  setenv("TMPDIR", "/var/tmp", 1);
  InitDefaultSettings("/home/u/start");
  LoadDefaultSettings();
  const Settings& s = g_settings;
  EXPECT_EQ(s.general.log_file, "/home/u/start/CRV98.LOG");
  EXPECT_EQ(s.encryption.archive_name, "/home/u/start/archive.crv98");
  EXPECT_EQ(s.wipe.list_file, "/home/u/start/CRV98.WIP");
  EXPECT_EQ(s.decryption.output_folder, "/home/u/start");
  EXPECT_EQ(s.decryption.temp_folder, "/var/tmp");
  EXPECT_EQ(s.encryption.extension_name, "crv98");
  EXPECT_EQ(s.wipe.wipe_passes, 3u);
  // With "/" as the start folder the name is "/CRV98.KEY", not "//CRV98.KEY", so joining does not
  // double the separator.
  EXPECT_EQ(BuiltInDefaults("/").general.key_file, "/CRV98.KEY");
  unsetenv("TMPDIR");

  // Every built-in key is 2L upper-case hex digits, L being the slot's key length.
  const size_t kDigits[kKeySlots] = {16, 16, 16, 32, 32, 48, 48, 16, 112, 112};
  for (int slot = 0; slot < kKeySlots; ++slot) {
    const std::string& key = s.passwords.keys[slot].str();
    EXPECT_EQ(key.size(), kDigits[slot]) << slot;
    // Lower-case digits would fail here, since the allowed set holds only upper-case letters.
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos) << slot;
  }

  // The date filter runs from today one year earlier, 00:00, to now.
  const SystemTime& from = s.filter.date_from;
  const SystemTime& to = s.filter.date_to;
  EXPECT_EQ(from.year + 1, to.year);
  EXPECT_EQ(from.month, to.month);
  // When today is 29 February, the same date a year earlier does not exist, so the range starts on
  // the 28th.
  EXPECT_TRUE(from.day == to.day || (to.month == 2 && to.day == 29 && from.day == 28));
  // The fields are added together, so a zero total only follows if none is negative, as each time
  // field must be.
  EXPECT_EQ(from.hour + from.minute + from.second + from.milliseconds, 0);
  time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  // The end of the range is compared with gmtime, so it is taken in UTC. day_of_week uses
  // tm_wday's numbering, where Sunday is 0.
  EXPECT_EQ(to.year, utc.tm_year + 1900);
  EXPECT_EQ(to.day_of_week, utc.tm_wday);
}

TEST(SettingsTable, EachValueIsListedOnce) {
  for (size_t i = 0; i < kSettingRowCount; ++i) {
    const SettingRow& row = kSettingRows[i];
    // FindSetting returns the first row with that section and name. If a pair were listed twice,
    // the second copy would get the first one's address and fail.
    EXPECT_EQ(FindSetting(row.section, row.name), &row) << row.section << "\\" << row.name;
  }
}

TEST_F(StoreTest, ValueOfAnotherTypeFailsWithErrorZero) {
  // Stores text under a name that the table otherwise reads as a number.
  ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Encryption", "Output Mode", "1"), 1);
  RegKey key;
  ASSERT_EQ(OpenRegKey(ctx_, &key, kRegProduct, "Encryption"), 1);
  uint32_t value = 77, size = 4;
  // Reading it as REG_DWORD fails. value still holding 77 shows that nothing was copied in part.
  EXPECT_EQ(QueryRegValue(ctx_, key, "Output Mode", &value, REG_DWORD, &size), 0);
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(GetLastErrorCode(), 2037u);
  ASSERT_EQ(rec_.host.messages.size(), 1u);
  EXPECT_EQ(rec_.host.messages[0].caption, "QueryRegValue()");
  EXPECT_EQ(rec_.host.messages[0].text,
            "QueryRegValue() : RegQueryKeyEx() failed for key Software\\Brindlecap GmbH\\Corvid "
            "98\\CurrentVersion\\Output Mode with errno 0 ! Loading default application value !");
}

TEST_F(StoreTest, FailuresNameTheKeyAndTheError) {
  const struct {
    const char* what;
    unsigned id;
    std::string text;
  } kCases[] = {
      {"missing section", 2036,
       "OpenRegKey() : RegOpenKeyEx() failed for key Software\\Brindlecap GmbH\\Corvid "
       "98\\CurrentVersion\\Wipe with errno 2"},
      {"missing value", 2037,
       "QueryRegValue() : RegQueryKeyEx() failed for key Software\\Brindlecap GmbH\\Corvid "
       "98\\CurrentVersion\\Nothing with errno 2 ! Loading default application value !"},
      {"value too long", 2037,
       "QueryRegValue() : RegQueryKeyEx() failed for key Software\\Brindlecap GmbH\\Corvid "
       "98\\CurrentVersion\\Name with errno 34 ! Loading default application value !"},
      {"write to a key opened for reading", 2035,
       "SetRegValue() : RegSetValueEx() failed for value Software\\Brindlecap GmbH\\Corvid "
       "98\\CurrentVersion\\Name with errno 13"},
      {"store folder cannot be made", 2034,
       "CreateRegKey() : RegCreateKeyEx() failed for key Software\\Brindlecap GmbH\\Corvid "
       "98\\CurrentVersion\\General with errno 20"},
  };
  // Each failing call below adds exactly one message, in the order of kCases.
  ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Filter Name", "Name", "abcdef"), 1);
  RegKey wipe, filter;
  uint8_t buffer[4];
  uint32_t size = sizeof buffer;
  EXPECT_EQ(OpenRegKey(ctx_, &wipe, kRegProduct, "Wipe"), 0);
  ASSERT_EQ(OpenRegKey(ctx_, &filter, kRegProduct, "Filter Name"), 1);
  // The stored "abcdef" plus its zero is 7 bytes, more than the 4-byte buffer, so the second query
  // fails with errno 34 (ERANGE). The first query fails with ENOENT because "Nothing" does not
  // exist.
  EXPECT_EQ(QueryRegValue(ctx_, filter, "Nothing", buffer, REG_SZ, &size), 0);
  EXPECT_EQ(QueryRegValue(ctx_, filter, "Name", buffer, REG_SZ, &size), 0);
  // filter came from OpenRegKey, which opens for reading, so writing through it fails with EACCES.
  EXPECT_EQ(SetRegValue(ctx_, filter, "Name", "x", REG_SZ, 2), 0);
  // A file where the settings folder should be.
  setenv("XDG_CONFIG_HOME", (dir_ / "file").c_str(), 1);
  WriteBytes(dir_ / "file", {1});
  RegKey general;
  EXPECT_EQ(CreateRegKey(ctx_, &general, kRegProduct, "General"), 0);

  ASSERT_EQ(rec_.host.messages.size(), std::size(kCases));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].what);
    EXPECT_EQ(rec_.host.messages[i].text, kCases[i].text);
    EXPECT_EQ(rec_.host.messages[i].icon, kIconError);
  }
  // The last error comes from the last failing call, here CreateRegKey.
  EXPECT_EQ(GetLastErrorCode(), 2034u);
}

TEST_F(StoreTest, StoreCreatesAMissingSectionAndReplacesValues) {
  RegKey key;
  EXPECT_EQ(OpenRegKey(ctx_, &key, kRegProduct, "Filter Size"), 0);
  // Drops the message from the expected failed open, so the empty check later covers only the
  // stores and the read.
  rec_.host.messages.clear();
  ASSERT_EQ(StoreRegDword(ctx_, kRegProduct, "Filter Size", "Max", 500), 1);
  // The second store replaces the first value rather than adding a second one.
  ASSERT_EQ(StoreRegDword(ctx_, kRegProduct, "Filter Size", "Max", 600), 1);
  ASSERT_EQ(OpenRegKey(ctx_, &key, kRegProduct, "Filter Size"), 1);
  uint32_t value = 0, size = 4;
  ASSERT_EQ(QueryRegValue(ctx_, key, "Max", &value, REG_DWORD, &size), 1);
  EXPECT_EQ(value, 600u);
  EXPECT_EQ(size, 4u);
  // The earlier failed open left 2036 behind, so 0 here shows that successful calls clear the last
  // error.
  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_TRUE(rec_.host.messages.empty());
  // The store is private to its user.
  struct stat st;
  ASSERT_EQ(stat((dir_ / "config/corvid98").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(RegistryDatabasePath(), dir_ / "config/corvid98/registry.db");
}

TEST_F(StoreTest, ClassesRootKeysAreSeparateFromTheProductTree) {
  ASSERT_EQ(StoreRegString(ctx_, kRegClasses, ".crv98", nullptr, "Corvid98.Container"), 1);
  ASSERT_EQ(StoreRegString(ctx_, kRegProduct, ".crv98", nullptr, "product"), 1);
  RegKey key;
  ASSERT_EQ(CreateRegKey(ctx_, &key, kRegClasses, ".crv98"), 1);
  EXPECT_EQ(key.path, "HKEY_CLASSES_ROOT\\.crv98");
  char text[64];
  uint32_t size = sizeof text;
  // An empty name reads the default value. "Corvid98.Container" rather than "product" shows that
  // the two roots keep separate trees.
  ASSERT_EQ(QueryRegValue(ctx_, key, "", text, REG_SZ, &size), 1);
  EXPECT_STREQ(text, "Corvid98.Container");
}

// The desktop interface reads settings on its thread while a worker writes: both share the
// process's connection, and neither may fail or lose a value.
TEST_F(StoreTest, TwoThreadsSharingTheConnectionLoseNothing) {
  constexpr int kCount = 300;
  ASSERT_EQ(StoreRegDword(ctx_, kRegProduct, "Shared", "seed", 7), 1);
  std::atomic<int> failures{0};
  auto writer = [&](int t) {
    Context quiet;  // the recording host is not for two threads
    for (int i = 0; i < kCount; ++i) {
      std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
      // Each writer uses names of its own, so no value should overwrite another.
      if (!StoreRegDword(quiet, kRegProduct, "Shared", name.c_str(), i)) ++failures;
    }
  };
  auto reader = [&] {
    Context quiet;
    for (int i = 0; i < kCount; ++i) {
      RegKey key;
      uint32_t value = 0, size = 4;
      if (!OpenRegKey(quiet, &key, kRegProduct, "Shared") ||
          !QueryRegValue(quiet, key, "seed", &value, REG_DWORD, &size) || value != 7)
        ++failures;
    }
  };
  std::thread a(writer, 0), b(writer, 1), c(reader);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(failures.load(), 0);
  RegKey key;
  ASSERT_EQ(OpenRegKey(ctx_, &key, kRegProduct, "Shared"), 1);
  int found = 0;
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < kCount; ++i) {
      std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
      uint32_t value = 0, size = 4;
      if (QueryRegValue(ctx_, key, name.c_str(), &value, REG_DWORD, &size) &&
          value == static_cast<uint32_t>(i))
        ++found;
    }
  }
  // 2 × 300 = 600 values, each holding its own index.
  EXPECT_EQ(found, 2 * kCount);
  EXPECT_TRUE(rec_.host.messages.empty());
}

// Each child stores count values of its own through StoreRegValue; none may be lost.
TEST_F(StoreTest, TwoProcessesStoringAtOnceLoseNothing) {
  constexpr int kCount = 1000;
  CloseRegistry();  // the children open their own connections
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    // Only the parent reaches the ASSERT, because children leave through _exit.
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      Context quiet;  // no host in the child
      for (int i = 0; i < kCount; ++i) {
        std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
        // _exit skips the test framework's cleanup in the child and stops at the first failure
        // with status 1. The values differ by child: "p1-5" holds 11.
        if (!StoreRegDword(quiet, kRegProduct, "Race", name.c_str(), i * 2 + c)) _exit(1);
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegKey key;
  ASSERT_EQ(OpenRegKey(ctx_, &key, kRegProduct, "Race"), 1);
  int found = 0;
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kCount; ++i) {
      std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
      uint32_t value = 0, size = 4;
      if (QueryRegValue(ctx_, key, name.c_str(), &value, REG_DWORD, &size) &&
          value == static_cast<uint32_t>(i * 2 + c))
        ++found;
    }
  }
  // 2 × 1000 = 2000 values, each found under its own name.
  EXPECT_EQ(found, 2 * kCount);
}
}  // namespace
