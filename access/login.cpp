// The login block, master key and check value, the password policy with its dialogs, and the
// login password change.
#include "login.h"

#include <algorithm>
#include <cstring>

#include "des.h"
#include "hex.h"
#include "host.h"
#include "log.h"
#include "rmd160.h"
#include "secure.h"
#include "settings_table.h"
#include "status.h"
#include "string_table.h"

std::string g_login_block;
std::string g_stored_check_value;

namespace {
constexpr size_t kLoginBlockDigits = 64;

void Wipe(std::string* secret) {
  SecureZero(secret->data(), secret->size());
  secret->clear();
}

// A password field holds at most 32 characters; the rules see what the field holds.
std::string Field(const std::string& typed) {
  return typed.substr(0, kMaxPasswordLength);
}

// The length and special-character rules; a broken one is shown under op. 1 when both pass.
int CheckPolicy(const char* op, const PasswordPolicy& policy, const std::string& password) {
  // The messages name the dialog, not the password: a password is never shown.
  if (policy.needs_min_len && password.size() < policy.min_len)
    return ReportFailure(op, 2568, {policy.min_len, kMaxPasswordLength}, kReportShow);
  if (policy.needs_special && CountSpecialChars(password) < policy.min_special)
    return ReportFailure(op, 2572, {policy.min_special}, kReportShow);
  return 1;
}

int Ask(const std::string& caption, const std::string& prompt, std::string* password) {
  password->clear();
  return g_job.host && g_job.host->AskPassword(caption, prompt, password);
}

uint32_t DefaultOf(const char* name) {
  const SettingRow* row = FindSetting("Passwords", name);
  return row ? row->number : 0;
}
}  // namespace

std::string PasswordHex(const std::string& password) {
  std::string field = Field(password);
  std::string hex = bytes_to_hex(reinterpret_cast<const uint8_t*>(field.data()), field.size());
  Wipe(&field);
  return hex;
}

std::string LoginBlock(const std::string& password) {
  std::string block = PasswordHex(password);
  block.resize(kLoginBlockDigits, '0');
  return block;
}

int DeriveMasterKey(const std::string& login_block, MasterKey* master) {
  if (!IsHexKey(login_block, kLoginBlockDigits)) return 0;
  uint8_t block[kLoginBlockDigits / 2];
  hex_to_bytes(login_block, block, sizeof block);
  rmd160_digest digest = rmd160(block, sizeof block);
  std::copy(digest.begin(), digest.begin() + sizeof master->bytes, master->bytes);
  SecureZero(block, sizeof block);
  SecureZero(digest.data(), digest.size());
  return 1;
}

int LoginCheckValue(const std::string& login_block, std::string* check) {
  MasterKey master;
  if (!DeriveMasterKey(login_block, &master)) return 0;
  des_key_schedule k1, k2;
  des_set_key2(master.bytes, &k1, &k2);
  uint8_t value[16];
  des3_ede_encrypt(master.bytes, value, &k1, &k2);
  des3_ede_encrypt(master.bytes + 8, value + 8, &k1, &k2);
  *check = bytes_to_hex(value, sizeof value);
  SecureZero(&k1, sizeof k1);
  SecureZero(&k2, sizeof k2);
  return 1;
}

int CheckPassword(const std::string& login_block, const std::string& stored) {
  std::string check;
  return LoginCheckValue(login_block, &check) && check == stored;
}

uint32_t CountSpecialChars(const std::string& password) {
  uint32_t count = 0;
  for (char c : password)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) ++count;
  return count;
}

PasswordPolicy FirstRunPolicy() {
  // No settings are loaded yet: the built-in length rule, and no special-character rule.
  return {DefaultOf("Needs min Len") != 0, DefaultOf("Min Key Len"), false, 0};
}

PasswordPolicy CurrentPolicy() {
  const PasswordSettings& p = g_settings.passwords;
  return {p.needs_min_len != 0, p.min_key_len, p.needs_special_chars != 0, p.min_special_chars};
}

int ReadStoredCheckValue(std::string* check) {
  RegKey key;
  if (!OpenRegKey(&key, kRegProduct, "Passwords")) return 0;
  char buffer[34] = {};
  uint32_t size = 33;
  if (!QueryRegValue(key, "Login Key", buffer, REG_SZ, &size)) return 0;
  *check = std::string(buffer, strnlen(buffer, size));
  return 1;
}

int LoginDialog() {
  g_logged_in = false;
  std::string password;
  while (Ask("Enter your Login Password", "Login Password:", &password)) {
    std::string block = LoginBlock(password);
    Wipe(&password);
    if (CheckPassword(block, g_stored_check_value)) {
      g_login_block = block;
      Wipe(&block);
      g_logged_in = true;
      SetLastErrorCode(0);
      return 1;
    }
    Wipe(&block);
    ReportFailure("OnOK", 2567, {}, kReportShow);  // no limit on attempts
  }
  Wipe(&password);
  g_logged_in = false;
  return 0;
}

int CheckFirstRunPassword(const std::string& password, const std::string& confirmation,
                          const PasswordPolicy& policy) {
  if (PasswordHex(password) != PasswordHex(confirmation))
    return ReportFailure("OnOK", 2569, {}, kReportShow);
  std::string field = Field(password);
  int ok = CheckPolicy("OnOK", policy, field);
  Wipe(&field);
  return ok;
}

int FirstRunLoginDialog() {
  g_logged_in = false;
  PasswordPolicy policy = FirstRunPolicy();
  std::string password, confirmation;
  int ok = 0;
  while (!ok && Ask("Please choose your Login Password", "Login Password:", &password) &&
         Ask("Please choose your Login Password", "Confirmation:", &confirmation)) {
    ok = CheckFirstRunPassword(password, confirmation, policy);
    if (ok) g_login_block = LoginBlock(password);
  }
  Wipe(&password);
  Wipe(&confirmation);
  g_logged_in = ok;
  if (ok) SetLastErrorCode(0);
  return ok;
}

int OnChange(const LoginChange& page, LoginField* focus) {
  *focus = kLoginFieldNone;
  std::string old_block = LoginBlock(page.old_password);
  std::string stored;
  if (!ReadStoredCheckValue(&stored)) {
    Wipe(&old_block);
    return 0;
  }
  if (!CheckPassword(old_block, stored)) {
    Wipe(&old_block);
    *focus = kLoginFieldOld;
    return ReportFailure("OnChange", 2567, {}, kReportShow);
  }
  std::string field = Field(page.new_password);
  int policy_ok = CheckPolicy("OnChange", page.policy, field);
  Wipe(&field);
  if (!policy_ok) {
    Wipe(&old_block);
    *focus = kLoginFieldNew;
    return 0;
  }
  if (PasswordHex(page.new_password) != PasswordHex(page.confirmation)) {
    Wipe(&old_block);
    *focus = kLoginFieldConfirm;
    return ReportFailure("OnChange", 2569, {}, kReportShow);
  }
  std::string new_block = LoginBlock(page.new_password);

  LogRecord* log = g_job.log;
  AddMsgToLog(log, FormatMsg(LoadString(1855), {TimeStampText(true)}));
  AddMsgToLog(log, "Old keys:");
  int resealed = 0;
  if (LogSealedKeySet(log)) {
    resealed = ResealKeySet(old_block, new_block);
    if (resealed) {
      g_login_block = new_block;
      AddMsgToLog(log, "New keys:");
      if (LogSealedKeySet(log))
        ShowMessage("Info", LoadString(1931), kIconInfo);
      else
        resealed = -1;  // the listing failed: the procedure stops here
    }
    if (resealed >= 0) StoreRegDword(kRegProduct, "General", "Login Key", 1);
  }
  Wipe(&old_block);
  Wipe(&new_block);
  return resealed != 0 ? 1 : 0;
}
