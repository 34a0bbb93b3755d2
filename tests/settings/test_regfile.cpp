// The registry view's tree, and registration files: exported, imported into an empty store,
// merged into a full one, and rejected whole when a line is broken.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "job.h"
#include "recording_host.h"
#include "regfile.h"
#include "registry.h"
#include "scratch.h"
#include "settings_table.h"
#include "status.h"

using namespace crv;

namespace {
std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Every key and every value of the store's database, read with SQLite directly.
std::vector<std::string> DumpStore() {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(RegistryDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    // sqlite3_open_v2 can return a handle even when it fails, so the handle is closed either way.
    sqlite3_close(db);
    return rows;
  }
  // One text row per key and per value. hex(data) makes binary data, including zero bytes, compare
  // exactly. ORDER BY 1 sorts the rows by their text.
  const char* sql =
      "SELECT 'key ' || path FROM reg_keys UNION ALL"
      " SELECT 'value ' || key_path || ' | ' || name || ' | ' || type || ' | ' || hex(data)"
      " FROM reg_values ORDER BY 1";
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  // If prepare failed, s stays null and no rows are read.
  while (s && sqlite3_step(s) == SQLITE_ROW)
    rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

// Every test uses a settings folder under its own scratch folder. The XDG_CONFIG_HOME found at
// start is put back afterwards.
class RegFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_old_ = old != nullptr;
    if (old) old_ = old;
    UseStore("first");
  }
  void TearDown() override {
    CloseRegistry();
    if (had_old_)
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  // Points the settings folder at a store of its own under the scratch folder.
  void UseStore(const std::string& name) {
    // The open store is closed first, so the next registry call opens the store under the new
    // folder.
    CloseRegistry();
    setenv("XDG_CONFIG_HOME", (dir_ / name).c_str(), 1);
  }
  // Every row of the table with its built-in default; hex digits of the stored length stand in
  // for the sealed values. A section named by except is left out.
  void StoreDefaults(const std::string& except = "") {
    // The start folder given here shows up in the file paths of the view test.
    Settings defaults = BuiltInDefaults("/home/user/start");
    for (size_t i = 0; i < kSettingRowCount; ++i) {
      const SettingRow& row = kSettingRows[i];
      if (row.section == except) continue;
      if (row.sealed)
        ASSERT_EQ(StoreRegString(ctx_, kRegProduct, row.section, row.name,
                                 std::string(row.size - 1, 'A')),
                  1)
            << row.name;
      else
        ASSERT_EQ(StoreSetting(ctx_, row, defaults), 1) << row.name;
    }
  }
  // Messages the recording host was shown, in order.
  std::vector<RecordedMessage>& messages() { return rec_.host.messages; }

  ScratchDir dir_;
  ScopedRecordingHost rec_;
  // ctx_ refers into rec_, which is declared just above it and so is built first.
  Context& ctx_ = rec_.job;
  std::string old_;
  bool had_old_ = false;
};

// Values whose bytes a registration file must carry exactly.
void StoreAwkwardValues(Context& ctx) {
  RegKey key;
  // The nested path "Odd\Deeper" is created in one call.
  ASSERT_EQ(CreateRegKey(ctx, &key, kRegProduct, "Odd\\Deeper"), 1);
  // ASSERT inside a lambda returning void only ends the lambda. A failure still fails the test.
  auto set = [&](const char* name, uint32_t type, const std::string& data) {
    ASSERT_EQ(SetRegValue(ctx, key, name, data.data(), type, static_cast<uint32_t>(data.size())),
              1);
  };
  set("Quote \"and\" back\\slash", REG_SZ, std::string("C:\\dir\\\"x\"\xE4\xF6\0", 13));
  set("No terminator", REG_SZ, "abc");
  set("Line breaks", REG_SZ, std::string("a\r\nb\0", 5));
  set("Embedded zero", REG_SZ, std::string("a\0b\0", 4));
  set("", REG_SZ, std::string("default\0", 8));
  set("All ones", REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4));
  set("Short dword", REG_DWORD, "\x01\x02");
  set("Empty", REG_BINARY, "");
  // 200 bytes of i*7 cut to a char, so the values wrap: i=37 gives 259, stored as 3.
  std::string long_binary;
  for (int i = 0; i < 200; ++i) long_binary += static_cast<char>(i * 7);
  set("Long", REG_BINARY, long_binary);
  set("Multi", 7, std::string("one\0two\0\0", 9));
  // A key with no values must survive export and import too.
  RegKey empty;
  ASSERT_EQ(CreateRegKey(ctx, &empty, kRegProduct, "Empty Section"), 1);
}

TEST_F(RegFileTest, ExportThenImportIntoAnEmptyStoreGivesTheSameStore) {
  StoreDefaults();
  StoreAwkwardValues(ctx_);
  std::vector<std::string> before = DumpStore();
  // Keys add rows of their own, so there are more rows than setting rows.
  ASSERT_GT(before.size(), kSettingRowCount);

  std::string file = dir_ / "all.reg";
  ASSERT_EQ(OnExport(ctx_, file, false), 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].caption, "Info");
  EXPECT_EQ(messages()[0].text, "Registry information exported");
  std::string text = ReadText(file);
  // rfind with position 0 checks that the file starts with the header and the company key.
  EXPECT_EQ(text.rfind("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindlecap GmbH]\r\n", 0),
            0u);
  // Small numbers are written as eight hex digits.
  EXPECT_NE(text.find("\"Min Key Len\"=dword:00000006\r\n"), std::string::npos);
  // Quotes and backslashes are escaped, the trailing zero byte is dropped, and the high bytes
  // appear unchanged.
  EXPECT_NE(text.find("\"Quote \\\"and\\\" back\\\\slash\"=\"C:\\\\dir\\\\\\\"x\\\"\xE4\xF6\"\r\n"),
            std::string::npos);
  // The value with the empty name is written as @.
  EXPECT_NE(text.find("@=\"default\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"All ones\"=dword:ffffffff\r\n"), std::string::npos);

  UseStore("second");
  // The new store has no database yet.
  ASSERT_TRUE(DumpStore().empty());
  ASSERT_EQ(OnImport(ctx_, file), 1);
  // Importing adds no message to the one from the export.
  EXPECT_EQ(messages().size(), 1u);
  // The import puts back every key and every byte, terminators and odd types included.
  EXPECT_EQ(DumpStore(), before);
}

// The file holds the sealed keys and the check value: even when it replaces a file others could
// read, only its owner can read it.
TEST_F(RegFileTest, KeysOnlyExportHoldsThePasswordsSectionAlone) {
  StoreDefaults();
  std::string file = dir_ / "keys.reg";
  // An earlier file made readable by all, which the export must replace.
  WriteText(file, "an older file, readable by all");
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(OnExport(ctx_, file, true), 1);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The export leaves the file readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text = ReadText(file);
  EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u);
  std::vector<std::string> keys;
  for (size_t at = text.find("\r\n["); at != std::string::npos; at = text.find("\r\n[", at + 1))
    keys.push_back(text.substr(at + 2, text.find("]\r\n", at) - at - 1));
  std::vector<std::string> expected = {
      "[HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\Corvid 98\\CurrentVersion\\Passwords]"};
  EXPECT_EQ(keys, expected);
  EXPECT_NE(text.find("\"Min Key Len\"=dword:00000006\r\n"), std::string::npos);
  // No value from other sections, such as General, appears.
  EXPECT_EQ(text.find("LogFile"), std::string::npos);
}

TEST_F(RegFileTest, ExportOfAMissingKeyIsReported) {
  std::string file = dir_ / "none.reg";
  // The store is empty, so the company key cannot be opened.
  EXPECT_EQ(ExportRegistry(ctx_, file, kExportCompanyKey), 0);
  EXPECT_EQ(GetLastErrorCode(), 2036u);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, std::string("ExportRegistry() : RegOpenKeyEx() failed for key ") +
                                    kExportCompanyKey + " with errno 2");
  // A failed export creates no file.
  EXPECT_FALSE(FileExists(file));
}

TEST_F(RegFileTest, EmptyFileNamesAreAskedFor) {
  EXPECT_EQ(OnExport(ctx_, "", true), 0);
  EXPECT_EQ(OnImport(ctx_, ""), 0);
  // Asking for a name is not an error, so the last error code stays 0.
  EXPECT_EQ(GetLastErrorCode(), 0u);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0].text, "Please enter an output filename !");
  EXPECT_EQ(messages()[1].text, "Please enter an input filename !");
  for (const auto& m : messages()) {
    EXPECT_EQ(m.caption, "Info");
    EXPECT_EQ(m.icon, kIconInfo);
  }
}

TEST_F(RegFileTest, ImportMergesAndTouchesNothingElse) {
  StoreDefaults();
  // A section with a subkey, both removed by the [-...] line of the file.
  ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Gone", "Old", "x"), 1);
  ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Gone\\Below", "Old", "y"), 1);
  std::vector<std::string> before = DumpStore();
  std::string file = dir_ / "merge.reg";
  // LF line ends, a comment, a short dword, a lower-case root, a hex continuation and a deleted
  // key must all be accepted.
  WriteText(file,
            "REGEDIT4\n\n"
            "; a comment\n"
            "[HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\Corvid 98\\CurrentVersion\\Wipe]\n"
            "\"Wipe Passes\"=dword:7\n"
            "\"Confirm Wipe\"=-\n"
            "\n"
            "[hkey_classes_root\\.crv98]\n"
            "@=\"Corvid\"\n"
            "\"Bytes\"=hex:01,02,\\\n"
            "  03\n"
            "[-HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\Corvid 98\\CurrentVersion\\Gone]\n");
  ASSERT_EQ(OnImport(ctx_, file), 1);
  EXPECT_TRUE(messages().empty());

  const std::string wipe =
      "HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\Corvid 98\\CurrentVersion\\Wipe";
  std::vector<std::string> expected;
  // Expected rows: the deleted section and its subkey gone, "Confirm Wipe" removed, and "Wipe
  // Passes" changed to 7 (little-endian 07000000).
  for (const std::string& row : before) {
    if (row.find("CurrentVersion\\Gone") != std::string::npos) continue;
    if (row == "value " + wipe + " | Confirm Wipe | 4 | 01000000") continue;
    if (row == "value " + wipe + " | Wipe Passes | 4 | 03000000")
      expected.push_back("value " + wipe + " | Wipe Passes | 4 | 07000000");
    else
      expected.push_back(row);
  }
  // The lower-case root is stored in capitals. The default text gains a terminating zero (the
  // final 00), and the continued hex line becomes three bytes.
  for (const char* row : {"key HKEY_CLASSES_ROOT", "key HKEY_CLASSES_ROOT\\.crv98",
                          "value HKEY_CLASSES_ROOT\\.crv98 |  | 1 | 436F7276696400",
                          "value HKEY_CLASSES_ROOT\\.crv98 | Bytes | 3 | 010203"})
    expected.push_back(row);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> after = DumpStore();
  // The dump sorts as SQLite does; compare as sets of rows.
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, expected);
}

// name labels the test, text is appended after valid lines, and line is the line number the error
// must report.
struct BrokenFile {
  const char* name;
  const char* text;
  unsigned long line;
};

class RegFileBroken : public RegFileTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(RegFileBroken, ChangesNothing) {
  StoreDefaults();
  std::vector<std::string> before = DumpStore();
  std::string file = dir_ / "broken.reg";
  // Valid lines first, so that a partial import would show.
  WriteText(file, std::string("REGEDIT4\r\n\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\Corvid 98\\"
                              "CurrentVersion\\General]\r\n"
                              "\"Maximal LogFile Size\"=dword:00000001\r\n"
                              "[HKEY_CLASSES_ROOT\\New Key]\r\n") +
                      GetParam().text);
  EXPECT_EQ(OnImport(ctx_, file), 0);
  EXPECT_EQ(GetLastErrorCode(), 2640u);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].caption, "ImportRegistry()");
  EXPECT_EQ(messages()[0].text, "ImportRegistry() : " + file +
                                    " is not a registration file that can be imported (line " +
                                    std::to_string(GetParam().line) + ")");
  // Not even the valid lines before the broken one were applied.
  EXPECT_EQ(DumpStore(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RegFileBroken,
    ::testing::Values(BrokenFile{"BadDword", "\"x\"=dword:12345678g\r\n", 6},
                      BrokenFile{"LongDword", "\"x\"=dword:123456789\r\n", 6},
                      BrokenFile{"UnterminatedText", "\"x\"=\"abc\r\n", 6},
                      BrokenFile{"UnknownEscape", "\"x\"=\"a\\tb\"\r\n", 6},
                      BrokenFile{"BadHexByte", "\"x\"=hex:01,zz\r\n", 6},
                      BrokenFile{"HexByteTooLong", "\"x\"=hex:01,123\r\n", 6},
                      BrokenFile{"BrokenContinuation", "\"x\"=hex:01,\\\r\n  02,,03\r\n", 6},
                      BrokenFile{"NoEquals", "\"x\" dword:1\r\n", 6},
                      BrokenFile{"UnknownType", "\"x\"=qword:1\r\n", 6},
                      BrokenFile{"Garbage", "\r\nhello\r\n", 7},
                      BrokenFile{"OpenBracket", "[HKEY_CLASSES_ROOT\\x\r\n", 6},
                      BrokenFile{"ForeignRoot", "[HKEY_LOCAL_MACHINE\\Software]\r\n", 6},
                      BrokenFile{"EmptyComponent", "[HKEY_CLASSES_ROOT\\a\\\\b]\r\n", 6},
                      BrokenFile{"ValueAfterDeletedKey",
                                 "[-HKEY_CLASSES_ROOT\\x]\r\n\"y\"=dword:1\r\n", 7},
                      BrokenFile{"ControlCharInName", "\"a\x01\"=dword:1\r\n", 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegFileTest, FileWithoutHeaderChangesNothing) {
  StoreDefaults();
  std::vector<std::string> before = DumpStore();
  std::string file = dir_ / "plain.reg";
  WriteText(file, "\r\n[HKEY_CLASSES_ROOT\\x]\r\n@=\"y\"\r\n");
  EXPECT_EQ(OnImport(ctx_, file), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "ImportRegistry() : " + file +
                                    " is not a registration file that can be imported (line 2)");
  EXPECT_EQ(DumpStore(), before);
}

// The texts of a node's children, in display order.
std::vector<std::string> Texts(const RegViewNode& node) {
  std::vector<std::string> texts;
  for (const RegViewNode& child : node.children) texts.push_back(child.text);
  return texts;
}

TEST_F(RegFileTest, ViewShowsSectionsAndValuesInReverseReadingOrder) {
  StoreDefaults();
  // Eight fields, stored as the 16 bytes SystemTimeBytes makes from them.
  SystemTime from{2025, 3, 2, 11, 8, 30, 15, 250};
  std::array<uint8_t, 16> bytes = SystemTimeBytes(from);
  ASSERT_EQ(StoreRegValue(ctx_, kRegProduct, "Filter Date", "From", bytes.data(), REG_BINARY, 16),
            1);
  RegViewNode root = BuildRegistryView(ctx_);
  EXPECT_TRUE(messages().empty());

  std::vector<std::string> chain;
  const RegViewNode* node = &root;
  // Walks the single-child chain from the root down to the section list.
  for (;;) {
    chain.push_back(node->text);
    if (node->text == "CurrentVersion") break;
    ASSERT_EQ(node->children.size(), 1u) << node->text;
    node = &node->children[0];
  }
  EXPECT_EQ(chain, (std::vector<std::string>{"HKEY_CURRENT_USER", "Software", "Brindlecap GmbH",
                                             "Corvid 98", "CurrentVersion"}));
  // Sections appear in the reverse of the order in which they are read.
  EXPECT_EQ(Texts(*node), (std::vector<std::string>{
                              "UnInstall", "Passwords", "Filter Name", "Filter Date", "Filter Size",
                              "Filter Attribute", "Wipe", "Decryption", "Encryption", "General"}));
  const RegViewNode& general = node->children.back();
  // Values show as "name = value", also reversed.
  EXPECT_EQ(Texts(general),
            (std::vector<std::string>{
                "Maximal LogFile Size = 32767", "Limit LogFile Size = 0",
                "ExeFile = /home/user/start/crv98.exe", "HlpFile = /home/user/start/crv98.hlp",
                "KeyFile = /home/user/start/CRV98.KEY", "LogFile = /home/user/start/CRV98.LOG"}));
  EXPECT_TRUE(general.children[0].is_value);
  EXPECT_FALSE(general.is_value);

  // The value count of each section, in the same order as the list above.
  const std::vector<size_t> counts = {1, 15, 4, 6, 6, 3, 15, 25, 29, 6};
  for (size_t i = 0; i < counts.size(); ++i)
    EXPECT_EQ(node->children[i].children.size(), counts[i]) << node->children[i].text;
  const RegViewNode& date = node->children[3];
  // The 16 binary bytes show as the eight time fields in decimal, separated by spaces.
  EXPECT_EQ(date.children[3].text, "From = 2025 3 2 11 8 30 15 250");
  EXPECT_EQ(date.children[5].text, "All = 1");
}

TEST_F(RegFileTest, ViewLeavesOutWhatCannotBeRead) {
  StoreDefaults();
  ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Wipe", "Wipe Passes", "3"), 1);
  // A store without the "Filter Size" section.
  RegViewNode root;
  {
    UseStore("partial");
    StoreDefaults("Filter Size");
    // "Wipe Passes" stored as a string cannot be read, so the view leaves it out: 14 values
    // instead of 15.
    ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Wipe", "Wipe Passes", "3"), 1);
    root = BuildRegistryView(ctx_);
  }
  // Four single children lead from the root to the section list.
  const RegViewNode& sections = root.children[0].children[0].children[0].children[0];
  EXPECT_EQ(sections.children[4].text, "Filter Size");
  // The missing section is still listed, with no values under it.
  EXPECT_TRUE(sections.children[4].children.empty());
  const RegViewNode& wipe = sections.children[6];
  EXPECT_EQ(wipe.children.size(), 14u);
  for (const RegViewNode& value : wipe.children)
    EXPECT_EQ(value.text.rfind("Wipe Passes", 0), std::string::npos);
  // The failed read of "Wipe Passes" is reported once.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text,
            "QueryRegValue() : RegQueryKeyEx() failed for key Software\\Brindlecap "
            "GmbH\\Corvid 98\\CurrentVersion\\Wipe Passes with errno 0 ! Loading default "
            "application value !");
}

TEST_F(RegFileTest, ViewOfAMissingStoreHasEmptySections) {
  // With no store, the view still lists all ten sections, each with no values and without any
  // message.
  RegViewNode root = BuildRegistryView(ctx_);
  const RegViewNode& sections = root.children[0].children[0].children[0].children[0];
  EXPECT_EQ(sections.children.size(), 10u);
  for (const RegViewNode& section : sections.children) EXPECT_TRUE(section.children.empty());
  EXPECT_TRUE(messages().empty());
}
}  // namespace
