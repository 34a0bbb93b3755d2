// Login password: check value against OpenSSL, the password policy of the dialogs, the stored key
// set, and the password change with its re-seal, log lines and messages.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // OpenSSL's DES and RIPEMD-160 oracle
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <openssl/ripemd.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hex.h"
#include "log.h"
#include "login.h"
#include "recording_host.h"
#include "registry.h"
#include "scratch.h"
#include "settings_table.h"

using namespace crv;

namespace {

// The check value from its definition, with OpenSSL: RIPEMD-160 of the password's characters
// padded with zero bytes to 32, its first 16 bytes as a two-key EDE key, applied to its halves.
std::string OpensslCheckValue(const std::string& password) {
  // The password's bytes land in a zeroed 32-byte block, and copy takes at most 32 of them, so a
  // longer password is cut and a shorter one keeps zero padding: "Ab1" gives the bytes 41 62 31
  // and then 29 zero bytes.
  uint8_t block[32] = {};
  password.copy(reinterpret_cast<char*>(block), 32);
  uint8_t digest[RIPEMD160_DIGEST_LENGTH];
  // The digest covers the whole 32-byte block, padding included, and yields 20 bytes; only the
  // first 16 are used below.
  RIPEMD160(block, sizeof block, digest);
  DES_key_schedule k1, k2;
  // Digest bytes 0 to 7 and 8 to 15 become the two DES keys; the unchecked setter takes them as
  // they are, with no parity or weak-key test.
  DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(digest), &k1);
  DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(digest + 8), &k2);
  uint8_t out[16];
  // Each 8-byte half of those same 16 digest bytes is encrypted with two-key EDE (k1, k2, k1),
  // which gives 16 output bytes and so 32 hex digits.
  for (int half = 0; half < 2; ++half)
    DES_ecb2_encrypt(reinterpret_cast<DES_cblock*>(digest + 8 * half),
                     reinterpret_cast<DES_cblock*>(out + 8 * half), &k1, &k2, DES_ENCRYPT);
  // The hex text is compared character for character with LoginCheckValue's output and with the
  // stored value.
  return bytes_to_hex(out, sizeof out);
}

// Each test gets its own store in a scratch folder and starts with no login, no stored check value
// and empty settings, so no test sees another's state.
class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must be set before any call opens the store, so that the store the code under test
    // opens lies in this test's scratch folder.
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    g_logged_in = false;
    g_login_block.clear();
    g_stored_check_value.clear();
    // A fresh Settings also drops key texts that an earlier test left in g_settings.
    g_settings = Settings();
  }
  void TearDown() override {
    // This detaches the log before the fixture's members are destroyed, so the context never holds
    // a pointer to a freed record.
    ctx_.log = nullptr;
    // The store keeps its connection open across calls, so it is closed here before the folder
    // variable is removed.
    CloseRegistry();
    unsetenv("XDG_CONFIG_HOME");
    g_logged_in = false;
    g_login_block.clear();
  }

  // A store as a first run leaves it, with keys sealed under password.
  void StoreKeySet(const std::string& password, const KeySet& keys) {
    RegKey key;
    // Every stored value sits in the Passwords section, so that section is created first.
    ASSERT_EQ(CreateRegKey(ctx_, &key, kRegProduct, "Passwords"), 1);
    // This also writes the Passwords "Login Key" check value of the password
    // (StoredKeySetIsSealedAndLoadsBack tests it).
    ASSERT_EQ(WriteSealedKeySet(ctx_, key, LoginBlock(password), keys), 1);
    // The General marker starts at 0; OnChange and SaveKey set it to 1, and the tests check that
    // afterwards.
    ASSERT_EQ(StoreRegDword(ctx_, kRegProduct, "General", "Login Key", 0),
              1);  // as after a first run
  }
  std::string Stored(const std::string& section, const char* name) {
    RegKey key;
    char buffer[200] = {};
    // One byte less than the buffer keeps a terminating zero even when a value fills the whole
    // size.
    uint32_t size = sizeof buffer - 1;
    if (!OpenRegKey(ctx_, &key, kRegProduct, section) ||
        !QueryRegValue(ctx_, key, name, buffer, REG_SZ, &size))
      return "<missing>";
    // "<missing>" stands for an absent section or value, so snapshots can compare it like any
    // other text.
    return buffer;
  }
  long StoredDword(const char* section, const char* name) {
    RegKey key;
    uint32_t value = 0, size = 4;
    if (!OpenRegKey(ctx_, &key, kRegProduct, section) ||
        !QueryRegValue(ctx_, key, name, &value, REG_DWORD, &size))
      return -1;
    // -1 marks an absent section or value; a stored 0 or 1 reads as itself.
    return value;
  }
  // Everything OnChange may write.
  std::vector<std::string> Snapshot() {
    // Order: check value, then the General marker as decimal text, then each sealed slot in
    // kKeySetSlots order; AFailedReseal relies on the marker being at index 1.
    std::vector<std::string> values{Stored("Passwords", "Login Key"),
                                    std::to_string(StoredDword("General", "Login Key"))};
    for (const KeySetSlot& slot : kKeySetSlots)
      values.push_back(Stored("Passwords", slot.value_name));
    return values;
  }
  void OpenLog() {
    // The log file lives in the scratch folder, and ctx_.log makes the code under test write its
    // lines there.
    log_ = CreateFileLog(ctx_, dir_ / "CRV98.LOG", dir_.path());
    ASSERT_TRUE(log_);
    ctx_.log = log_.get();
  }
  std::string LogText() {
    // These are the raw bytes, CRLF line ends included, so callers split on "\r\n".
    std::vector<uint8_t> bytes = ReadBytes(log_->path);
    return std::string(bytes.begin(), bytes.end());
  }
  static KeySet RandomKeySet(uint32_t seed) {
    KeySet keys;
    // Each slot gets random bytes of that cipher's key length from its own seed (seed + slot), so
    // slots differ from one another and from one test to the next, yet repeat on every run.
    for (size_t slot = 0; slot < kKeySetSize; ++slot) {
      std::vector<uint8_t> bytes = RandomBytes(KeyLength(kKeySetSlots[slot].index), seed + slot);
      keys[slot] = bytes_to_hex(bytes.data(), bytes.size());
    }
    return keys;
  }

  // Members are destroyed in reverse order, so the scratch folder outlives the log record whose
  // file it holds.
  ScratchDir dir_;
  ScopedRecordingHost scoped_;  // clears the last error and file faults around the test
  RecordingHost host_;
  Context ctx_{&host_};  // the dialogs' host; the log of a test that opens one
  std::unique_ptr<LogRecord> log_;
};

TEST(LoginBlock, PasswordCharactersPaddedToSixtyFourDigits) {
  // Each character becomes two hex digits: "Ab1" is 416231, six digits, and 58 zeros fill it to
  // 64.
  EXPECT_EQ(LoginBlock("Ab1").str(), "416231" + std::string(58, '0'));
  const std::string full = "0123456789abcdefghijklmnopqrstuv";  // 32 characters
  EXPECT_EQ(LoginBlock(full).size(), 64u);
  EXPECT_EQ(LoginBlock(full).str(), PasswordHex(full).str());  // no "0" digits added
  EXPECT_EQ(LoginBlock(full + "w").str(),
            LoginBlock(full).str());  // a 33rd character does not count
  EXPECT_EQ(LoginBlock("").str(), std::string(64, '0'));
}

TEST(LoginCheckValue, MatchesOpensslRipemdAndTwoKeyEde) {
  // The cases include non-ASCII bytes, the empty password and exactly 32 characters; each must
  // equal the OpenSSL value and then pass CheckPassword.
  for (const std::string password :
       {"a", "secret", "Pa55 w0rd!", "\xE4\xF6\xFC\xDF", "0123456789abcdefghijklmnopqrstuv", "",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}) {
    std::string check;
    ASSERT_EQ(LoginCheckValue(LoginBlock(password), &check), 1) << password;
    EXPECT_EQ(check, OpensslCheckValue(password)) << password;
    EXPECT_EQ(CheckPassword(LoginBlock(password), check), 1);
  }
}

TEST(LoginCheckValue, ComparisonIsExactAndBadBlocksFail) {
  std::string check;
  ASSERT_EQ(LoginCheckValue(LoginBlock("secret"), &check), 1);
  std::string lower = check;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  // This ensures the check value holds letters; without them, lowering it would test nothing.
  ASSERT_NE(lower, check);
  EXPECT_EQ(CheckPassword(LoginBlock("secret"), lower), 0);
  EXPECT_EQ(CheckPassword(LoginBlock("Secret"), check), 0);
  EXPECT_EQ(CheckPassword(LoginBlock("secret"), check + "0"), 0);
  std::string out = "kept";
  // A block of 63 digits, or of 64 with one non-hex digit, fails and leaves out as it was.
  EXPECT_EQ(LoginCheckValue(std::string(63, '0'), &out), 0);
  EXPECT_EQ(LoginCheckValue(std::string(63, '0') + "G", &out), 0);
  EXPECT_EQ(out, "kept");
}

TEST(SpecialChars, EverythingButAsciiLettersCounts) {
  struct {
    const char* password;
    uint32_t count;
  } cases[] = {{"abcXYZ", 0}, {"abcdef12", 2}, {"a b.c", 2}, {"\xE4\x62", 1}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(CountSpecialChars(c.password), c.count) << c.password;
}

// The first-run dialog: confirmation first, then the built-in length rule; no special rule.
TEST_F(LoginTest, FirstRunDialogAppliesItsPolicyInOrder) {
  struct {
    const char* password;
    const char* confirmation;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {"abcde", "abcde", "OnOK() : Key length must be in the range of (6 - 32) characters !"},
      {"Secret1", "secret1", "OnOK() : Keys have to be the same !"},
      {"abc", "abd", "OnOK() : Keys have to be the same !"},
      {"abcdef", "abcdef", nullptr},
      {"abcdefgh", "abcdefgh", nullptr},
  };
  for (const auto& c : cases) {
    // Cleared each time so that the count below is of this case alone.
    host_.messages.clear();
    EXPECT_EQ(CheckFirstRunPassword(ctx_, c.password, c.confirmation, FirstRunPolicy()),
              c.message ? 0 : 1)
        << c.password;
    if (!c.message) {
      EXPECT_TRUE(host_.messages.empty());
      continue;
    }
    ASSERT_EQ(host_.messages.size(), 1u) << c.password;
    EXPECT_EQ(host_.messages[0].caption, "OnOK()");
    EXPECT_EQ(host_.messages[0].text, c.message);
    EXPECT_EQ(host_.messages[0].icon, kIconError);
  }
}

TEST_F(LoginTest, FirstRunDialogAsksAgainUntilAPairPasses) {
  // Answers are taken in order, two per try: the short pair and the pair differing in case are
  // refused with one message each, and the third pair is accepted.
  host_.passwords = {"abcde", "abcde", "abcdef", "abcdeF", "abc12!", "abc12!"};
  EXPECT_EQ(FirstRunLoginDialog(ctx_), 1);
  EXPECT_TRUE(g_logged_in);
  EXPECT_EQ(g_login_block.str(), LoginBlock("abc12!").str());
  ASSERT_EQ(host_.messages.size(), 2u);
  EXPECT_EQ(host_.password_prompts.front(), "Please choose your Login Password / Login Password:");
  EXPECT_EQ(host_.password_prompts.back(), "Please choose your Login Password / Confirmation:");

  // std::nullopt stands for a cancelled prompt: the dialog returns 0 and no login is made.
  host_.passwords = {"abcdef", std::nullopt};
  EXPECT_EQ(FirstRunLoginDialog(ctx_), 0);
  EXPECT_FALSE(g_logged_in);
}

TEST_F(LoginTest, LoginDialogAcceptsOnlyThePasswordOfTheStoredCheckValue) {
  // The dialog compares with g_stored_check_value, so setting it stands in for a stored login.
  ASSERT_EQ(LoginCheckValue(LoginBlock("right one"), &g_stored_check_value), 1);
  host_.passwords = {"wrong", "Right one", "right one"};
  EXPECT_EQ(LoginDialog(ctx_), 1);
  EXPECT_TRUE(g_logged_in);
  EXPECT_EQ(g_login_block.str(), LoginBlock("right one").str());
  // Both "wrong" and "Right one", which differs only in case, are refused, so there are two
  // messages.
  ASSERT_EQ(host_.messages.size(), 2u);
  EXPECT_EQ(host_.messages[1].caption, "OnOK()");
  EXPECT_EQ(host_.messages[1].text, "Wrong Login Key");
  EXPECT_EQ(host_.messages[1].icon, kIconError);
  EXPECT_EQ(host_.password_prompts[0], "Enter your Login Password / Login Password:");

  host_.passwords = {"wrong", std::nullopt};
  g_login_block.clear();
  EXPECT_EQ(LoginDialog(ctx_), 0);
  EXPECT_FALSE(g_logged_in);
  // The cancelled try leaves the login block empty.
  EXPECT_TRUE(g_login_block.empty());
}

TEST_F(LoginTest, StoredKeySetIsSealedAndLoadsBack) {
  KeySet keys = RandomKeySet(10);
  StoreKeySet("stored pw", keys);
  EXPECT_EQ(Stored("Passwords", "Login Key"), OpensslCheckValue("stored pw"));
  // Equal keys under different passwords are stored differently; never in the clear.
  for (size_t slot = 0; slot < kKeySetSize; ++slot) {
    std::string sealed = Stored("Passwords", kKeySetSlots[slot].value_name);
    // The sealed text keeps the plain hex length but never equals it.
    EXPECT_EQ(sealed.size(), keys[slot].size());
    EXPECT_NE(sealed, keys[slot]);
  }
  KeySet loaded;
  ASSERT_EQ(LoadKeySet(ctx_, LoginBlock("stored pw"), &loaded), 1);
  EXPECT_EQ(loaded, keys);
}

TEST_F(LoginTest, AMalformedStoredValueFailsTheWholeLoad) {
  const KeySet keys = RandomKeySet(20);
  struct {
    const char* name;
    const char* value;  // nullptr: the value is missing
  } cases[] = {
      {"DES  CBC", "0123456789ABCDE"},       // 15 digits
      {"DES  CBC", "0123456789ABCDEF0"},     // 17 digits
      {"BF   IV", "0123456789ABCDEX"},       // not hex
      {"DES3 ECB EDE", "0123456789ABCDEF"},  // half of its length
      {"BF   CBC", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The connection is closed before the folder changes, so each case opens a new, empty store
    // instead of the last case's.
    CloseRegistry();
    ScratchDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    if (c.value) {
      StoreKeySet("pw", keys);
      // Written after a complete store, this replaces just one slot with a malformed value.
      ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Passwords", c.name, c.value), 1);
    } else {
      // Every value but this one, sealed the same way.
      MasterKey master;
      ASSERT_EQ(DeriveMasterKey(LoginBlock("pw"), &master), 1);
      for (size_t slot = 0; slot < kKeySetSize; ++slot) {
        std::string sealed;
        ASSERT_EQ(SealKey(master, keys[slot], &sealed), 1);
        // Every slot is sealed, but the named one is not stored, so it alone is missing.
        if (std::string(kKeySetSlots[slot].value_name) == c.name) continue;
        ASSERT_EQ(
            StoreRegString(ctx_, kRegProduct, "Passwords", kKeySetSlots[slot].value_name, sealed),
            1);
      }
    }
    // Starting from the defaults shows that a failed load leaves the output untouched instead of
    // partly filled.
    KeySet loaded = DefaultKeySet();
    EXPECT_EQ(LoadKeySet(ctx_, LoginBlock("pw"), &loaded), 0);
    EXPECT_EQ(loaded, DefaultKeySet());
    CloseRegistry();
  }
}

TEST_F(LoginTest, PasswordChangeResealsEveryKeyForTheNextStart) {
  const KeySet keys = RandomKeySet(30);
  StoreKeySet("old pass", keys);
  const std::string old_check = Stored("Passwords", "Login Key");
  std::vector<std::string> old_sealed;
  for (const KeySetSlot& slot : kKeySetSlots)
    old_sealed.push_back(Stored("Passwords", slot.value_name));
  OpenLog();

  // The focus starts on the old-password field; a success sets it to none.
  LoginField focus = kLoginFieldOld;
  ASSERT_EQ(OnChange(ctx_, {"old pass", "new pass 2", "new pass 2", CurrentPolicy()}, &focus), 1);
  EXPECT_EQ(focus, kLoginFieldNone);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].caption, "Info");
  EXPECT_EQ(host_.messages[0].text, "Login key change successfully");
  EXPECT_EQ(host_.messages[0].icon, kIconInfo);
  EXPECT_EQ(g_login_block.str(), LoginBlock("new pass 2").str());
  EXPECT_EQ(StoredDword("General", "Login Key"), 1);
  EXPECT_EQ(Stored("Passwords", "Login Key"), OpensslCheckValue("new pass 2"));

  // The log: the heading, the old sealed listing, the new one; no key in the clear.
  std::vector<std::string> lines;
  std::string text = LogText();
  // Text after the last CRLF, if any, is not taken as a line.
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  // 25 lines: one heading, then twice a label, the check value and one line for each of the 10
  // slots.
  ASSERT_EQ(lines.size(), 25u) << text;
  EXPECT_NE(lines[0].find(" : About changing the login key"), std::string::npos);
  EXPECT_EQ(lines[1], "Old keys:");
  EXPECT_EQ(lines[2], "Login Key = " + old_check);
  EXPECT_EQ(lines[13], "New keys:");
  EXPECT_EQ(lines[14], "Login Key = " + OpensslCheckValue("new pass 2"));
  for (size_t slot = 0; slot < kKeySetSize; ++slot) {
    std::string name = kKeySetSlots[slot].value_name;
    EXPECT_EQ(lines[3 + slot], name + " = " + old_sealed[slot]);
    EXPECT_EQ(lines[15 + slot], name + " = " + Stored("Passwords", name.c_str()));
    // Each slot is sealed anew under the new password, so every sealed text changes while its key
    // stays the same.
    EXPECT_NE(old_sealed[slot], Stored("Passwords", name.c_str()));
    EXPECT_EQ(text.find(keys[slot]), std::string::npos);
  }

  // The next start: a new connection, only the new password logs in, the keys read the same.
  CloseRegistry();
  // The check value is read back from the store, as a new start does before the login dialog.
  ASSERT_EQ(ReadStoredCheckValue(ctx_, &g_stored_check_value), 1);
  host_.messages.clear();
  host_.passwords = {"old pass", "new pass 2"};
  ASSERT_EQ(LoginDialog(ctx_), 1);
  EXPECT_EQ(host_.messages.size(), 1u);  // the old password was refused
  KeySet loaded;
  ASSERT_EQ(LoadKeySet(ctx_, g_login_block, &loaded), 1);
  EXPECT_EQ(loaded, keys);
}

TEST_F(LoginTest, ARefusedChangeWritesNothing) {
  StoreKeySet("old pass", RandomKeySet(40));
  struct {
    LoginChange page;
    LoginField focus;
    const char* message;
  } cases[] = {
      {{"old pasS", "new pass 2", "new pass 2", {}}, kLoginFieldOld, "Wrong Login Key"},
      {{"", "new pass 2", "new pass 2", {}}, kLoginFieldOld, "Wrong Login Key"},
      {{"old pass", "short", "short", {}},
       kLoginFieldNew,
       "OnChange() : Key length must be in the range of (6 - 32) characters !"},
      {{"old pass", "abcdefgh", "abcdefgh", {false, 6, true, 2}},
       kLoginFieldNew,
       "OnChange() : Key must contain at least 2 non-alphabetic characters!"},
      {{"old pass", "abcdef12", "abcdef13", {false, 6, true, 2}},
       kLoginFieldConfirm,
       "OnChange() : Keys have to be the same !"},
      {{"old pass", "New pass 2", "new pass 2", {}},
       kLoginFieldConfirm,
       "OnChange() : Keys have to be the same !"},
  };
  OpenLog();
  // The log is opened first so that an empty log at the end shows no refused change wrote a line.
  const std::vector<std::string> before = Snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    host_.messages.clear();
    // Each case shows the focus moves to the field that failed: a wrong old password, a new one
    // against the policy, or a mismatched confirmation.
    LoginField focus = kLoginFieldNone;
    EXPECT_EQ(OnChange(ctx_, c.page, &focus), 0);
    EXPECT_EQ(focus, c.focus);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].caption, "OnChange()");
    EXPECT_EQ(host_.messages[0].text, c.message);
    EXPECT_EQ(Snapshot(), before);
  }
  EXPECT_EQ(LogText(), "");
}

// A stored value that cannot be unsealed stops the re-seal before any write: the keys and the
// check value stay, the change is not announced, and the General marker is still set.
TEST_F(LoginTest, AFailedResealLeavesTheStoredKeysAsTheyWere) {
  StoreKeySet("old pass", RandomKeySet(50));
  // Sixteen characters that are not hex digits, so this slot cannot be unsealed.
  ASSERT_EQ(StoreRegString(ctx_, kRegProduct, "Passwords", "BF   IV", "NOT HEX DIGITS!!"), 1);
  std::vector<std::string> before = Snapshot();
  LoginField focus;
  EXPECT_EQ(OnChange(ctx_, {"old pass", "new pass 2", "new pass 2", {}}, &focus), 0);
  // SetUp left the block empty and the failed change does not set it.
  EXPECT_EQ(g_login_block.str(), "");
  std::vector<std::string> after = Snapshot();
  // Only the General marker reads 1; once it is matched to before, every other value must be as it
  // was.
  EXPECT_EQ(after[1], "1");
  after[1] = before[1];
  EXPECT_EQ(after, before);
}

TEST_F(LoginTest, SaveKeyNeedsALoginAndAnExistingValue) {
  const KeySet keys = RandomKeySet(60);
  StoreKeySet("pw 1234", keys);
  // g_settings holds the same keys as the store, so an unchanged slot can be checked after a
  // refusal.
  for (size_t slot = 0; slot < kKeySetSize; ++slot) g_settings.passwords.keys[slot] = keys[slot];
  const std::string key = "00112233445566778899AABBCCDDEEFF";

  // No login: nothing written, nothing said, the slot unchanged.
  std::vector<std::string> before = Snapshot();
  // With no login, SaveKey returns 0 and shows no message.
  EXPECT_EQ(SaveKey(ctx_, kSlotDes3EcbEde, key), 0);
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(g_settings.passwords.keys[kSlotDes3EcbEde].str(), keys[kSlotDes3EcbEde]);

  g_logged_in = true;
  g_login_block = LoginBlock("pw 1234");
  // The key is given in lower case; it is kept in upper case in g_settings, and it is sealed into
  // the store.
  ASSERT_EQ(SaveKey(ctx_, kSlotDes3EcbEde, "00112233445566778899aabbccddeeff"), 1);
  EXPECT_EQ(g_settings.passwords.keys[kSlotDes3EcbEde].str(), key);
  EXPECT_EQ(StoredDword("General", "Login Key"), 1);
  KeySet loaded;
  ASSERT_EQ(LoadKeySet(ctx_, g_login_block, &loaded), 1);
  KeySet expected = keys;
  expected[kSlotDes3EcbEde] = key;
  EXPECT_EQ(loaded, expected);

  // A key of another length is refused and changes nothing.
  EXPECT_EQ(SaveKey(ctx_, kSlotDesEcb, key), 0);
  EXPECT_EQ(g_settings.passwords.keys[kSlotDesEcb].str(), keys[kSlotDesEcb]);
}

}  // namespace
