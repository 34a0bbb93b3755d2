// The login password: login block, key-set master key and check value, the password policy and
// its dialogs, the change procedure, and the stored key set that the master key seals.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "job.h"
#include "keyset.h"
#include "registry.h"
#include "secure.h"

namespace crv {

// Process-wide: the current login block (64 hex digits), kept after a successful login or first
// run; empty while nobody is logged in. The logged-in flag is g_logged_in (settings).
extern Secret g_login_block;
// The stored check value read at start-up ("Passwords" "Login Key").
extern std::string g_stored_check_value;

constexpr size_t kMaxPasswordLength = 32;

// The password's characters (at most 32) as two upper-case hex digits each, not padded.
Secret PasswordHex(const Secret& password);
// The login block: PasswordHex right-padded with "0" digits to 64.
Secret LoginBlock(const Secret& password);
// The master key: the first 16 bytes of RIPEMD-160 of the 32-byte login block. Returns 1, or 0
// when the block is not exactly 64 hex digits.
int DeriveMasterKey(const Secret& login_block, MasterKey* master);
// The login check value: two-key EDE (ECB) of the master key's two halves under the master key,
// as 32 upper-case hex digits. Returns 1, or 0 when the block is not 64 hex digits.
int LoginCheckValue(const Secret& login_block, std::string* check);
// 1 when the block's check value equals stored exactly (case-sensitive), else 0.
int CheckPassword(const Secret& login_block, const std::string& stored);
// Characters that are not ASCII letters.
uint32_t CountSpecialChars(const Secret& password);

// The password policy as a dialog or the login page applies it.
struct PasswordPolicy {
  bool needs_min_len = true;
  uint32_t min_len = 6;
  bool needs_special = false;
  uint32_t min_special = 0;
};
// The first-run dialog's policy: the built-in length rule, no special-character rule.
PasswordPolicy FirstRunPolicy();
// The policy of the current settings (g_settings.passwords).
PasswordPolicy CurrentPolicy();

// Reads "Passwords" "Login Key" (REG_SZ, 33 bytes) into *check. Returns 1, or 0 (reported).
int ReadStoredCheckValue(Context& ctx, std::string* check);

// The LOGIN dialog through ctx's host's AskPassword ("Enter your Login Password"): clears the
// logged-in flag; on a password whose check value equals g_stored_check_value sets the flag and
// g_login_block and returns 1; a wrong one shows 2567 (caption "OnOK()") and asks again; a cancel
// returns 0 with the flag clear.
int LoginDialog(Context& ctx);
// The checks of the first-run dialog's OK, in its order (confirmation 2569, length 2568, special
// characters 2572), each failure shown with caption "OnOK()". Returns 1 when the pair passes.
int CheckFirstRunPassword(Context& ctx, const Secret& password, const Secret& confirmation,
                          const PasswordPolicy& policy);
// The first-run dialog through ctx's host ("Please choose your Login Password": password, then
// confirmation): clears the flag; on a pair that passes sets g_login_block and the flag and
// returns 1; a failing pair is asked again; a cancel returns 0.
int FirstRunLoginDialog(Context& ctx);

// The login page's fields for OnChange; policy is the check boxes and spin values as they stand.
struct LoginChange {
  Secret old_password;
  Secret new_password;
  Secret confirmation;
  PasswordPolicy policy;
};
// The field OnChange leaves the focus in after a failed check.
enum LoginField { kLoginFieldNone, kLoginFieldOld, kLoginFieldNew, kLoginFieldConfirm };
// The " Change " button: checks the old password against the stored check value, the new one
// against the policy and its confirmation, logs "Old keys:" with the sealed listing, re-seals
// every stored key and the check value under the new password, logs "New keys:", shows 1931,
// and stores General "Login Key" = 1. The lines go to ctx's log. A failed check shows its message
// (caption "OnChange()"), sets *focus and changes nothing. Returns 1 when the key set was
// re-sealed.
int OnChange(Context& ctx, const LoginChange& page, LoginField* focus);

// The stored key set ("Passwords").
// Reads slot's sealed value from the open section, requires exactly 2L hex digits and unseals it
// with master. Returns 1, or 0 after reporting the store's failure (a malformed value as 2037
// with errno EINVAL).
int QuerySealedKey(Context& ctx, RegKey& key, size_t slot, const MasterKey& master,
                   Secret* key_hex);
// Loads all ten slots with the master key of login_block; on any failure returns 0 and leaves
// *keys unchanged.
int LoadKeySet(Context& ctx, const Secret& login_block, KeySet* keys);
// Writes "Login Key" (the check value of login_block), then the ten slots of keys sealed under
// its master key, in slot order, into the open section. First run uses it with the built-in
// defaults. Returns 1, or 0 at the first failure.
int WriteSealedKeySet(Context& ctx, RegKey& key, const Secret& login_block, const KeySet& keys);
// The built-in key set (resources), as hex text.
KeySet DefaultKeySet();
// Wipes and empties every slot of keys.
void WipeKeySet(KeySet* keys);
// "&Save": the slot's stored value must exist; seals key_hex under the current login's master
// key, writes it, updates g_settings' slot and sets General "Login Key" = 1. Without a login it
// writes nothing and returns 0 without a message. On failure the in-memory slot is unchanged.
int SaveKey(Context& ctx, size_t slot, const Secret& key_hex);
// Re-seals the ten stored values from the old login block's master key to the new one's, in slot
// order, then writes the new check value as "Login Key". Returns 1, or 0 at the first failure.
int ResealKeySet(Context& ctx, const Secret& old_block, const Secret& new_block);
// Appends "Login Key = ..." and "<value name> = <sealed value>" for the ten slots to log, the
// stored (sealed) strings only. Returns 1, or 0 when a value cannot be read or written.
int LogSealedKeySet(Context& ctx, LogRecord* log);

}  // namespace crv
