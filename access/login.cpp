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

namespace crv {

// Set by LoginDialog or FirstRunLoginDialog on success and replaced by OnChange after a re-seal.
Secret g_login_block;
std::string g_stored_check_value;

namespace {
// 32 bytes as hex: a password of the full 32 characters fills it with no padding.
constexpr size_t kLoginBlockDigits = 64;

// A password field holds at most 32 characters; the rules see what the field holds.
Secret Field(const Secret& typed) {
  Secret field;
  // A typed password of 40 characters is checked as its first 32.
  field.assign(typed.data(), std::min(typed.size(), kMaxPasswordLength));
  return field;
}

// The length and special-character rules; a broken one is shown under op. 1 when both pass.
int CheckPolicy(Context& ctx, const char* op, const PasswordPolicy& policy,
                const Secret& password) {
  // The messages name the dialog, not the password: a password is never shown.
  if (policy.needs_min_len && password.size() < policy.min_len)
    return ReportFailure(ctx, op, 2568, {policy.min_len, kMaxPasswordLength}, kReportShow);
  if (policy.needs_special && CountSpecialChars(password) < policy.min_special)
    return ReportFailure(ctx, op, 2572, {policy.min_special}, kReportShow);
  return 1;
}

int Ask(Context& ctx, const std::string& caption, const std::string& prompt, Secret* password) {
  // Cleared first so a cancel leaves no earlier text; a context without a host counts as a cancel.
  password->clear();
  return ctx.host && ctx.host->AskPassword(caption, prompt, password);
}

uint32_t DefaultOf(const char* name) {
  const SettingRow* row = FindSetting("Passwords", name);
  // The built-in number of a "Passwords" row, 0 when the table has no such row.
  return row ? row->number : 0;
}
}  // namespace

Secret PasswordHex(const Secret& password) {
  // Written digit by digit into the secret: no copy of the password's hex is left behind.
  static const char kDigits[] = "0123456789ABCDEF";
  // For example "Ab" has 2 characters and gives "4162"; characters past the 32nd are left out.
  size_t count = std::min(password.size(), kMaxPasswordLength);
  Secret hex;
  hex.resize(2 * count);
  for (size_t i = 0; i < count; ++i) {
    uint8_t c = static_cast<uint8_t>(password[i]);
    // High nibble first: 'A' (0x41) writes '4' then '1'.
    hex.data()[2 * i] = kDigits[c >> 4];
    hex.data()[2 * i + 1] = kDigits[c & 15];
  }
  return hex;
}

Secret LoginBlock(const Secret& password) {
  Secret block = PasswordHex(password);
  block.resize(kLoginBlockDigits, '0');
  return block;
}

int DeriveMasterKey(const Secret& login_block, MasterKey* master) {
  // Rejects anything that is not exactly 64 hex digits.
  if (!IsHexKey(login_block.str(), kLoginBlockDigits)) return 0;
  uint8_t block[kLoginBlockDigits / 2];
  hex_to_bytes(login_block.str(), block, sizeof block);
  rmd160_digest digest = rmd160(block, sizeof block);
  // RIPEMD-160 gives 20 bytes; the key takes the first sizeof master->bytes of them, and both
  // working copies are zeroed afterwards.
  std::copy(digest.begin(), digest.begin() + sizeof master->bytes, master->bytes);
  SecureZero(block, sizeof block);
  SecureZero(digest.data(), digest.size());
  return 1;
}

int LoginCheckValue(const Secret& login_block, std::string* check) {
  MasterKey master;
  if (!DeriveMasterKey(login_block, &master)) return 0;
  des_key_schedule k1, k2;
  des_set_key2(master.bytes, &k1, &k2);
  uint8_t value[16];
  // Each 8-byte half of the master key is encrypted as one block under the key itself; the 16
  // bytes give the 32 hex digits that ReadStoredCheckValue's buffer holds.
  des3_ede_encrypt(master.bytes, value, &k1, &k2);
  des3_ede_encrypt(master.bytes + 8, value + 8, &k1, &k2);
  *check = bytes_to_hex(value, sizeof value);
  SecureZero(&k1, sizeof k1);
  SecureZero(&k2, sizeof k2);
  return 1;
}

int CheckPassword(const Secret& login_block, const std::string& stored) {
  std::string check;
  // Exact string comparison: a stored value in another letter case does not match.
  return LoginCheckValue(login_block, &check) && check == stored;
}

uint32_t CountSpecialChars(const Secret& password) {
  uint32_t count = 0;
  for (char c : password.str())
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

int ReadStoredCheckValue(Context& ctx, std::string* check) {
  RegKey key;
  if (!OpenRegKey(ctx, &key, kRegProduct, "Passwords")) return 0;
  // 33 bytes take 32 digits and the terminator; the zeroed 34th byte is never handed to the query.
  char buffer[34] = {};
  uint32_t size = 33;
  if (!QueryRegValue(ctx, key, "Login Key", buffer, REG_SZ, &size)) return 0;
  *check = std::string(buffer, strnlen(buffer, size));
  return 1;
}

int LoginDialog(Context& ctx) {
  // Cleared first so every way out except a match ends logged out.
  g_logged_in = false;
  Secret password;
  while (Ask(ctx, "Enter your Login Password", "Login Password:", &password)) {
    Secret block = LoginBlock(password);
    // The typed text is dropped as soon as its block exists.
    password.clear();
    if (CheckPassword(block, g_stored_check_value)) {
      g_login_block = block;
      g_logged_in = true;
      SetLastErrorCode(0);
      return 1;
    }
    ReportFailure(ctx, "OnOK", 2567, {}, kReportShow);  // no limit on attempts
  }
  g_logged_in = false;
  return 0;
}

int CheckFirstRunPassword(Context& ctx, const Secret& password, const Secret& confirmation,
                          const PasswordPolicy& policy) {
  // The hex forms cover at most 32 characters each, so two texts that differ only after the 32nd
  // count as equal, as the field would hold them.
  if (PasswordHex(password) != PasswordHex(confirmation))
    return ReportFailure(ctx, "OnOK", 2569, {}, kReportShow);
  return CheckPolicy(ctx, "OnOK", policy, Field(password));
}

int FirstRunLoginDialog(Context& ctx) {
  g_logged_in = false;
  PasswordPolicy policy = FirstRunPolicy();
  Secret password, confirmation;
  int ok = 0;
  // The confirmation is asked only when the password was not cancelled, and the loop ends on the
  // first passing pair.
  while (!ok && Ask(ctx, "Please choose your Login Password", "Login Password:", &password) &&
         Ask(ctx, "Please choose your Login Password", "Confirmation:", &confirmation)) {
    ok = CheckFirstRunPassword(ctx, password, confirmation, policy);
    if (ok) g_login_block = LoginBlock(password);
  }
  g_logged_in = ok;
  if (ok) SetLastErrorCode(0);
  return ok;
}

int OnChange(Context& ctx, const LoginChange& page, LoginField* focus) {
  *focus = kLoginFieldNone;
  Secret old_block = LoginBlock(page.old_password);
  std::string stored;
  // The old password is checked against the value in the store now, not the copy read at start-up.
  if (!ReadStoredCheckValue(ctx, &stored)) return 0;
  if (!CheckPassword(old_block, stored)) {
    *focus = kLoginFieldOld;
    return ReportFailure(ctx, "OnChange", 2567, {}, kReportShow);
  }
  // Order: old password, then the policy on the new one, then the confirmation; the first-run
  // dialog checks the confirmation first.
  if (!CheckPolicy(ctx, "OnChange", page.policy, Field(page.new_password))) {
    *focus = kLoginFieldNew;
    return 0;
  }
  if (PasswordHex(page.new_password) != PasswordHex(page.confirmation)) {
    *focus = kLoginFieldConfirm;
    return ReportFailure(ctx, "OnChange", 2569, {}, kReportShow);
  }
  Secret new_block = LoginBlock(page.new_password);

  LogRecord* log = ctx.log;
  AddMsgToLog(ctx, log, FormatMsg(LoadString(1855), {TimeStampText(true)}));
  AddMsgToLog(ctx, log, "Old keys:");
  // 0 when a listing or the re-seal failed, 1 when all succeeded, -1 when the store was re-sealed
  // but the second listing failed.
  int resealed = 0;
  if (LogSealedKeySet(ctx, log)) {
    resealed = ResealKeySet(ctx, old_block, new_block);
    if (resealed) {
      // Switched only after the re-seal, so the in-memory block matches the stored check value.
      g_login_block = new_block;
      AddMsgToLog(ctx, log, "New keys:");
      if (LogSealedKeySet(ctx, log))
        ShowMessage(ctx, "Info", LoadString(1931), kIconInfo);
      else
        resealed = -1;  // the listing failed: the procedure stops here
    }
    if (resealed >= 0) StoreRegDword(ctx, kRegProduct, "General", "Login Key", 1);
  }
  // -1 still returns 1: the store was re-sealed either way.
  return resealed != 0 ? 1 : 0;
}

}  // namespace crv
