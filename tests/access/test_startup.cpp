// The settings start-up: first run on an empty settings folder, a repeated first run, two
// processes starting at once, the file-type registration, and login or no login at start.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "file_classes.h"
#include "job.h"
#include "login.h"
#include "process.h"
#include "recording_host.h"
#include "registry.h"
#include "scratch.h"
#include "settings_table.h"
#include "startup.h"
#include "status.h"

using namespace crv;

namespace {

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The bytes of a row's field, as the store holds them.
std::string FieldBytes(const SettingRow& row, Settings& s) {
  // Numbers give 4 little-endian bytes (3 gives 03 00 00 00), texts and keys gain the terminating
  // zero of a REG_SZ, and times give their 16 bytes.
  SettingField field = row.field(s);
  if (auto* n = std::get_if<uint32_t*>(&field)) {
    uint32_t v = **n;
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  }
  if (auto* t = std::get_if<std::string*>(&field)) return **t + '\0';
  if (auto* k = std::get_if<Secret*>(&field)) return (*k)->str() + '\0';
  // The only alternative left is SystemTime*, so std::get cannot throw here.
  auto b = SystemTimeBytes(*std::get<SystemTime*>(field));
  return std::string(b.begin(), b.end());
}

struct StoredValue {
  std::string key, name;
  uint32_t type;
  std::string data;
};

// The values of the store's database in the order they were last written.
std::vector<StoredValue> ValuesInWriteOrder() {
  std::vector<StoredValue> values;
  sqlite3* db = nullptr;
  // If the open fails the result is empty; sqlite3_close accepts the null handle.
  if (sqlite3_open_v2(RegistryDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    // A failed prepare leaves s null, so the loop is skipped, and sqlite3_finalize accepts null.
    sqlite3_prepare_v2(db, "SELECT key_path, name, type, data FROM reg_values ORDER BY rowid", -1,
                       &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      // SQLite returns a null blob for zero-length data, hence the fallback to an empty text.
      const char* data = static_cast<const char*>(sqlite3_column_blob(s, 3));
      values.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                        static_cast<uint32_t>(sqlite3_column_int64(s, 2)),
                        std::string(data ? data : "", sqlite3_column_bytes(s, 3))});
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return values;
}

// A null value name reads the key's unnamed default value; missing keys or values give
// "<missing>".
std::string ClassesValue(Context& ctx, const std::string& key_name, const char* value = nullptr) {
  RegKey key;
  char buffer[4200] = {};
  uint32_t size = sizeof buffer - 1;
  if (!OpenRegKey(ctx, &key, kRegClasses, key_name) ||
      !QueryRegValue(ctx, key, value, buffer, REG_SZ, &size))
    return "<missing>";
  return buffer;
}

// Overloads for plain hex strings and for Secret, so KeyTexts takes either a KeySet or the
// settings' array of keys.
const std::string& Text(const std::string& key) {
  return key;
}
const std::string& Text(const Secret& key) {
  return key.str();
}
// The texts of a key set, whichever form holds it.
template <typename Keys>
std::vector<std::string> KeyTexts(const Keys& keys) {
  std::vector<std::string> texts;
  for (const auto& key : keys) texts.push_back(Text(key));
  return texts;
}

// This is the path prefix of every product value; each row's section name follows it.
constexpr const char* kProduct =
    "HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\Corvid 98\\"
    "CurrentVersion\\";

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The three variables are saved so TearDown can restore or remove each one.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "PATH"}) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    mkdir((dir_ / "bin").c_str(), 0700);
    setenv("PATH", (dir_ / "bin").c_str(), 1);  // no desktop tools unless a test puts them
    g_first_run = false;
    g_logged_in = false;
    g_login_block.clear();
    g_stored_check_value.clear();
    // Defaults are built with a start folder in the scratch folder, so their file names and
    // folders differ from test to test.
    InitDefaultSettings(dir_ / "start");
    g_settings = Settings();
  }
  void TearDown() override {
    CloseRegistry();
    const char* names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "PATH"};
    for (size_t i = 0; i < 3; ++i) {
      if (saved_[i])
        setenv(names[i], saved_[i]->c_str(), 1);
      else
        unsetenv(names[i]);
    }
    g_first_run = false;
    g_logged_in = false;
    g_login_block.clear();
  }
  // A desktop tool in the search path that notes its arguments in <name>.args.
  void InstallFakeTool(const std::string& name) {
    // The script appends one line of its arguments to <name>.args in the scratch root, so a test
    // can see each call.
    std::string path = dir_ / ("bin/" + name);
    WriteText(path, "#!/bin/sh\necho \"$@\" >> '" + dir_.path() + "/" + name + ".args'\n");
    chmod(path.c_str(), 0755);
  }
  static void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A first run with password, as the program's start does it.
  void FirstRun(const std::string& password) {
    // The same answer serves as the password and as its confirmation.
    host_.passwords = {password, password};
    ASSERT_EQ(CheckPerUserInstall(ctx_), 1);
    ASSERT_EQ(LoginAndLoadSettings(ctx_), 1);
  }
  // The next start of the program: flags of a new process.
  void NextStart() {
    // Closing the connection and resetting the globals and the recorder makes the next calls
    // behave as a new process.
    CloseRegistry();
    g_first_run = false;
    g_logged_in = false;
    g_login_block.clear();
    g_settings = Settings();
    host_.messages.clear();
    host_.password_prompts.clear();
  }

  ScratchDir dir_;
  ScopedRecordingHost rec_;
  RecordingHost host_;
  Context ctx_{&host_};  // the start-up's host
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(StartupTest, FirstRunWritesEveryRowInTableOrderAndInstalledLast) {
  InstallFakeTool("update-mime-database");
  InstallFakeTool("update-desktop-database");
  host_.passwords = {"Secret#1", "Secret#1"};
  ASSERT_EQ(CheckPerUserInstall(ctx_), 1);
  EXPECT_TRUE(g_first_run);
  EXPECT_TRUE(g_logged_in);
  EXPECT_EQ(host_.password_prompts,
            (std::vector<std::string>{"Please choose your Login Password / Login Password:",
                                      "Please choose your Login Password / Confirmation:"}));
  EXPECT_TRUE(host_.messages.empty());

  std::vector<StoredValue> product;
  // Only values under the product prefix are kept; the file-type registration writes other keys
  // too.
  for (const StoredValue& v : ValuesInWriteOrder())
    if (v.key.rfind(kProduct, 0) == 0) product.push_back(v);
  // One stored value for each table row: every row is written once and no other value.
  ASSERT_EQ(product.size(), kSettingRowCount);
  std::string check;
  ASSERT_EQ(LoginCheckValue(LoginBlock("Secret#1"), &check), 1);
  for (size_t i = 0; i < kSettingRowCount; ++i) {
    const SettingRow& row = kSettingRows[i];
    SCOPED_TRACE(std::string(row.section) + "\\" + row.name);
    EXPECT_EQ(product[i].key, std::string(kProduct) + row.section);
    EXPECT_EQ(product[i].name, row.name);
    EXPECT_EQ(product[i].type, row.type);
    // The Passwords "Login Key" text holds the check value of the chosen password, not a default;
    // other sealed rows are skipped because their bytes depend on the seal, and all the rest must
    // equal their defaults.
    if (std::string(row.name) == "Login Key" && row.type == REG_SZ) {
      EXPECT_EQ(product[i].data, check + '\0');
    } else if (!row.sealed) {
      EXPECT_EQ(product[i].data, FieldBytes(row, g_default_settings));
    }
  }
  EXPECT_EQ(product.back().key, std::string(kProduct) + "UnInstall");
  EXPECT_EQ(product.back().name, "Installed");
  // "Installed" is written last, as the DWORD 1 in 4 little-endian bytes.
  EXPECT_EQ(product.back().data, std::string("\x01\0\0\0", 4));

  // The same start goes on with the new login: the stored settings, the default keys unsealed.
  ASSERT_EQ(LoginAndLoadSettings(ctx_), 1);
  // The count stays at 2: the first run's login serves this start with no new prompt.
  EXPECT_EQ(host_.password_prompts.size(), 2u);
  EXPECT_EQ(KeyTexts(g_settings.passwords.keys), KeyTexts(g_default_settings.passwords.keys));
  // 3 is the built-in number of wipe passes.
  EXPECT_EQ(g_settings.wipe.wipe_passes, 3u);

  // The next start asks for the login only.
  NextStart();
  host_.passwords = {"Secret#1"};
  ASSERT_EQ(CheckPerUserInstall(ctx_), 1);
  EXPECT_FALSE(g_first_run);
  ASSERT_EQ(LoginAndLoadSettings(ctx_), 1);
  EXPECT_EQ(host_.password_prompts,
            (std::vector<std::string>{"Enter your Login Password / Login Password:"}));
  EXPECT_TRUE(g_logged_in);
  EXPECT_EQ(KeyTexts(g_settings.passwords.keys), KeyTexts(g_default_settings.passwords.keys));
}

TEST_F(StartupTest, FirstRunRegistersTheFileType) {
  InstallFakeTool("update-mime-database");
  InstallFakeTool("update-desktop-database");
  FirstRun("Secret#1");
  std::string self;
  ASSERT_EQ(GetExecutablePath(&self), 1);
  const std::string clsid = kExtensionClassId;
  // Only its length is tested: 38 characters.
  EXPECT_EQ(clsid.size(), 38u);
  EXPECT_EQ(ClassesValue(ctx_, ".crv98"), "Corvid");
  EXPECT_EQ(ClassesValue(ctx_, "Corvid"), "Corvid 98 File");
  EXPECT_EQ(ClassesValue(ctx_, "Corvid\\shell\\open\\command"), self + " -d \"%1\"");
  EXPECT_EQ(ClassesValue(ctx_, "Corvid\\DefaultIcon"), self + ",0");
  EXPECT_EQ(ClassesValue(ctx_, "CLSID\\" + clsid), "Corvid 98");
  EXPECT_EQ(ClassesValue(ctx_, "CLSID\\" + clsid + "\\InProcServer32"), "CRV98S.DLL");
  EXPECT_EQ(ClassesValue(ctx_, "CLSID\\" + clsid + "\\InProcServer32", "ThreadingModel"),
            "Apartment");
  for (const char* owner : {"*", "Directory", "Drive", "Folder"})
    EXPECT_EQ(ClassesValue(ctx_, std::string(owner) + "\\shellex\\ContextMenuHandlers\\Corvid 98"),
              clsid);

  // The desktop files go to XDG_DATA_HOME, here in the scratch folder.
  const std::string data = dir_ / "data";
  const std::string exec = "Exec=\"" + self + "\" -d %F\n";
  std::string mime = ReadText(data + "/mime/packages/corvid98.xml");
  EXPECT_NE(mime.find("<mime-type type=\"application/x-corvid98\">"), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.crv98\"/>"), std::string::npos);
  std::string entry = ReadText(data + "/applications/corvid98.desktop");
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry.find(exec), std::string::npos);
  EXPECT_NE(entry.find("MimeType=application/x-corvid98;\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=corvid98\n"), std::string::npos);  // the installed icon
  for (const char* action :
       {"/kio/servicemenus/corvid98.desktop", "/nemo/actions/corvid98.nemo_action",
        "/file-manager/actions/corvid98.desktop"})
    EXPECT_NE(ReadText(data + action).find(exec), std::string::npos) << action;
  std::string script = data + "/nautilus/scripts/Decrypt with Corvid 98";
  EXPECT_EQ(ReadText(script), "#!/bin/sh\nexec '" + self + "' -d \"$@\"\n");
  struct stat st;
  ASSERT_EQ(stat(script.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(stat((data + "/kio/servicemenus/corvid98.desktop").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Each fake tool ran once, with the folder it updates.
  EXPECT_EQ(ReadText(dir_ / "update-mime-database.args"), data + "/mime\n");
  EXPECT_EQ(ReadText(dir_ / "update-desktop-database.args"), data + "/applications\n");
}

TEST_F(StartupTest, DesktopEntryQuotesAnAwkwardProgramPath) {
  ASSERT_EQ(RegisterDesktopFiles(ctx_, "/opt/my apps/c$v \"98\"\\100%/crv98"), 1);
  EXPECT_NE(ReadText(dir_ / "data/applications/corvid98.desktop")
                .find("Exec=\"/opt/my apps/c\\\\$v \\\\\"98\\\\\"\\\\\\\\100%%/crv98\" -d %F\n"),
            std::string::npos);
  // The script puts the path in single quotes, so it appears exactly as given.
  EXPECT_EQ(ReadText(dir_ / "data/nautilus/scripts/Decrypt with Corvid 98"),
            "#!/bin/sh\nexec '/opt/my apps/c$v \"98\"\\100%/crv98' -d \"$@\"\n");
}

TEST_F(StartupTest, UnInstallWithoutInstalledRunsTheFirstRunAgain) {
  ASSERT_EQ(StoreRegDword(ctx_, kRegProduct, "Wipe", "Wipe Passes", 9), 1);
  ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Passwords", "Login Key", "0123456789ABCDEF"), 1);
  RegKey uninstall;
  ASSERT_EQ(CreateRegKey(ctx_, &uninstall, kRegProduct, "UnInstall"), 1);
  // The handle is released so that only the empty UnInstall key stays, with no "Installed" value.
  uninstall = RegKey();

  host_.passwords = {"Other#22", "Other#22"};
  ASSERT_EQ(CheckPerUserInstall(ctx_), 1);  // no desktop tools in the search path: still set up
  EXPECT_TRUE(g_first_run);
  EXPECT_EQ(host_.password_prompts.size(), 2u);
  ASSERT_EQ(LoginAndLoadSettings(ctx_), 1);
  // Back at 3: the first run rewrote the stored 9 with the default.
  EXPECT_EQ(g_settings.wipe.wipe_passes, 3u);
  std::string check;
  ASSERT_EQ(LoginCheckValue(LoginBlock("Other#22"), &check), 1);
  // The old check value was replaced by the new password's.
  EXPECT_EQ(g_stored_check_value, check);
  EXPECT_EQ(KeyTexts(g_settings.passwords.keys), KeyTexts(g_default_settings.passwords.keys));
  EXPECT_EQ(ClassesValue(ctx_, ".crv98"), "Corvid");  // registration ran too
}

TEST_F(StartupTest, CancelledFirstRunEndsTheStartAndMarksNothing) {
  host_.passwords = {std::nullopt};
  EXPECT_EQ(CheckPerUserInstall(ctx_), 0);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].icon, kIconQuestion);
  // No "Installed" value was written, so the next start runs the first run again.
  for (const StoredValue& v : ValuesInWriteOrder()) EXPECT_NE(v.name, "Installed");
}

TEST_F(StartupTest, TwoProcessesStartingAtOnceRunTheFirstRunOnce) {
  host_.passwords = {"Secret#1", "Secret#1"};
  // Closed here so each child opens its own connection instead of sharing the parent's.
  CloseRegistry();  // each process opens the store for itself
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(gate[1]);
      char c;
      // Each child blocks until the parent closes its write end; read then returns 0 and both
      // children start together.
      while (read(gate[0], &c, 1) > 0) {
      }
      int ok = CheckPerUserInstall(ctx_);
      // 1 means failure, 10 means this child ran the first run, and 20 means it found it done.
      _exit(!ok ? 1 : g_first_run ? 10 : 20);
    }
  }
  close(gate[0]);
  close(gate[1]);  // both start now
  std::vector<int> codes;
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    codes.push_back(WEXITSTATUS(status));
  }
  std::sort(codes.begin(), codes.end());
  // Exactly one child ran the first run, and the other found it finished.
  EXPECT_EQ(codes, (std::vector<int>{10, 20}));
  size_t installed = 0;
  for (const StoredValue& v : ValuesInWriteOrder()) installed += v.name == "Installed";
  // "Installed" is stored once, not once for each process.
  EXPECT_EQ(installed, 1u);
}

class StoredStartTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    FirstRun("Secret#1");
    // Settings and keys of the user's own, different from the built-in ones.
    ASSERT_EQ(StoreRegDword(ctx_, kRegProduct, "Wipe", "Wipe Passes", 9), 1);
    ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Encryption", "Extension Name", "sec"), 1);
    user_keys_ = DefaultKeySet();
    // Slot 0 differs from the built-in key set, so a test can tell which set it loaded.
    user_keys_[0] = std::string("0011223344556677");
    RegKey key;
    ASSERT_EQ(CreateRegKey(ctx_, &key, kRegProduct, "Passwords"), 1);
    ASSERT_EQ(WriteSealedKeySet(ctx_, key, LoginBlock("Secret#1"), user_keys_), 1);
    NextStart();
  }
  KeySet user_keys_;
};

TEST_F(StoredStartTest, LoginCancelledMeansBuiltInDefaultsThroughout) {
  // The login is cancelled at its only prompt.
  host_.passwords = {std::nullopt};
  ASSERT_EQ(CheckPerUserInstall(ctx_), 1);
  ASSERT_EQ(LoginAndLoadSettings(ctx_), 1);
  EXPECT_FALSE(g_logged_in);
  EXPECT_TRUE(host_.messages.empty());
  // Every row equals its built-in default, although the store holds 9 passes, "sec" and the user's
  // keys.
  for (size_t i = 0; i < kSettingRowCount; ++i)
    EXPECT_EQ(FieldBytes(kSettingRows[i], g_settings),
              FieldBytes(kSettingRows[i], g_default_settings))
        << kSettingRows[i].section << "\\" << kSettingRows[i].name;
  EXPECT_EQ(g_settings.wipe.wipe_passes, 3u);
  // Slot 0 holds the built-in key, not the user's key.
  EXPECT_EQ(g_settings.passwords.keys[0].str(), "3A1F62979635CBFD");
}

TEST_F(StoredStartTest, LoginLoadsTheStoredSettingsAndKeys) {
  // The first answer is refused and the second logs in.
  host_.passwords = {"wrong", "Secret#1"};
  ASSERT_EQ(CheckPerUserInstall(ctx_), 1);
  ASSERT_EQ(LoginAndLoadSettings(ctx_), 1);
  EXPECT_TRUE(g_logged_in);
  EXPECT_EQ(host_.messages.size(), 1u);  // the wrong password
  EXPECT_EQ(g_settings.wipe.wipe_passes, 9u);
  EXPECT_EQ(g_settings.encryption.extension_name, "sec");
  EXPECT_EQ(KeyTexts(g_settings.passwords.keys), KeyTexts(user_keys_));
  // A value the user never changed still matches its default.
  EXPECT_EQ(g_settings.decryption.output_folder, g_default_settings.decryption.output_folder);
}

TEST_F(StoredStartTest, UnreadableHelpFileFallsBackButOtherValuesFail) {
  // A DWORD where a text is expected: the help file alone is reported, falls back to its default,
  // and the load goes on.
  ASSERT_EQ(StoreRegDword(ctx_, kRegProduct, "General", "HlpFile", 5), 1);
  host_.passwords = {"Secret#1"};
  ASSERT_EQ(LoginAndLoadSettings(ctx_), 1);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text,
            "QueryRegValue() : RegQueryKeyEx() failed for key Software\\Brindlecap GmbH\\Corvid "
            "98\\CurrentVersion\\HlpFile with errno 0 ! Loading default application value !");
  EXPECT_EQ(g_settings.general.help_file, g_default_settings.general.help_file);
  EXPECT_EQ(g_settings.wipe.wipe_passes, 9u);

  NextStart();
  // A text where a DWORD is expected fails the whole load with error 2037.
  ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Wipe", "Wipe Passes", "9"), 1);
  host_.passwords = {"Secret#1"};
  // 77 shows that the field keeps its earlier value when its read fails.
  g_settings.wipe.wipe_passes = 77;
  EXPECT_EQ(LoginAndLoadSettings(ctx_), 0);
  EXPECT_EQ(GetLastErrorCode(), 2037u);
  // The help-file message comes again, since that value is still a DWORD.
  ASSERT_EQ(host_.messages.size(), 2u);  // HlpFile again, then the failing value
  EXPECT_NE(host_.messages[1].text.find("Wipe Passes with errno 0"), std::string::npos);
  EXPECT_EQ(g_settings.wipe.wipe_passes, 77u);
}
}  // namespace
