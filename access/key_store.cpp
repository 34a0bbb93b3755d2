// The key set as the store keeps it: sealed under the login's master key in "Passwords".
#include <cerrno>
#include <cstring>

#include "default_keys.h"
#include "log.h"
#include "login.h"
#include "secure.h"
#include "settings_table.h"
#include "status.h"

namespace crv {

// The slot loops index the settings' key slots and kKeySetSlots with the same bound, so a mismatch
// in their counts stops the build.
static_assert(kKeySlots == kKeySetSize, "the settings and the key set share the slots");

namespace {
constexpr const char* kSection = "Passwords";

void Wipe(std::string* secret) {
  // Zeros the characters before clear, which alone would leave them in the string's buffer.
  SecureZero(secret->data(), secret->size());
  secret->clear();
}

// The stored text of a slot: 2L hex digits read into a buffer of 2L + 1 characters.
int QueryStoredText(Context& ctx, RegKey& key, const char* name, size_t digits, std::string* text) {
  // One character more than the digits leaves room for the terminator: a slot of 16 key bytes has
  // 32 digits and a 33-character buffer. strnlen, bounded by size as the query leaves it, keeps an
  // unterminated value within what was read.
  std::string buffer(digits + 1, '\0');
  uint32_t size = static_cast<uint32_t>(buffer.size());
  if (!QueryRegValue(ctx, key, name, buffer.data(), REG_SZ, &size)) return 0;
  *text = std::string(buffer.c_str(), strnlen(buffer.c_str(), size));
  return 1;
}

size_t SlotDigits(size_t slot) {
  // Two hex digits per key byte of the slot's index.
  return 2 * KeyLength(kKeySetSlots[slot].index);
}

int WriteText(Context& ctx, RegKey& key, const char* name, const std::string& text) {
  return SetRegValue(ctx, key, name, text.c_str(), REG_SZ, static_cast<uint32_t>(text.size() + 1));
}
}  // namespace

void WipeKeySet(KeySet* keys) {
  for (auto& key : *keys) Wipe(&key);
}

int QuerySealedKey(Context& ctx, RegKey& key, size_t slot, const MasterKey& master,
                   Secret* key_hex) {
  if (slot >= kKeySetSize) return 0;
  std::string sealed;
  if (!QueryStoredText(ctx, key, kKeySetSlots[slot].value_name, SlotDigits(slot), &sealed))
    return 0;
  // Too short or not hex: unusable like a missing value, and said the same way.
  if (!IsHexKey(sealed, SlotDigits(slot)))
    return ReportFailure(ctx, "QueryRegValue", 2037,
                         {RegKeyText(kRegProduct, kKeySetSlots[slot].value_name), EINVAL});
  std::string plain;
  // The unsealed text goes to key_hex only on success and is wiped in both cases.
  int ok = UnsealKey(master, sealed, &plain);
  if (ok) *key_hex = plain;
  Wipe(&plain);
  return ok;
}

// Collects into a local set so *keys changes only when every slot unsealed; the local copies are
// wiped after the copy-out and on failure.
int LoadKeySet(Context& ctx, const Secret& login_block, KeySet* keys) {
  MasterKey master;
  if (!DeriveMasterKey(login_block, &master)) return 0;
  RegKey key;
  if (!OpenRegKey(ctx, &key, kRegProduct, kSection)) return 0;
  KeySet loaded;
  for (size_t slot = 0; slot < kKeySetSize; ++slot) {
    Secret plain;
    if (!QuerySealedKey(ctx, key, slot, master, &plain)) {
      WipeKeySet(&loaded);
      return 0;
    }
    loaded[slot] = plain.str();
  }
  *keys = loaded;
  WipeKeySet(&loaded);
  return 1;
}

int WriteSealedKeySet(Context& ctx, RegKey& key, const Secret& login_block, const KeySet& keys) {
  MasterKey master;
  std::string check;
  if (!DeriveMasterKey(login_block, &master) || !LoginCheckValue(login_block, &check)) return 0;
  if (!WriteText(ctx, key, "Login Key", check)) return 0;
  for (size_t slot = 0; slot < kKeySetSize; ++slot) {
    std::string sealed;
    // A sealed value must have exactly the slot's digit count, since QuerySealedKey accepts only
    // that many and reads into a buffer of one more; the check runs before the slot's write.
    if (!SealKey(master, keys[slot], &sealed) || sealed.size() != SlotDigits(slot)) return 0;
    if (!WriteText(ctx, key, kKeySetSlots[slot].value_name, sealed)) return 0;
  }
  return 1;
}

KeySet DefaultKeySet() {
  KeySet keys;
  for (size_t slot = 0; slot < kKeySetSize; ++slot) keys[slot] = std::string(kDefaultKeyHex[slot]);
  return keys;
}

int SaveKey(Context& ctx, size_t slot, const Secret& key_hex) {
  MasterKey master;
  // Without a login there is no master key: nothing is written and nothing is said.
  if (!g_logged_in || slot >= kKeySetSize || !DeriveMasterKey(g_login_block, &master)) return 0;
  std::string sealed;
  // Sealed and length-checked before the store is opened, so a failed seal writes nothing.
  if (!SealKey(master, key_hex.str(), &sealed) || sealed.size() != SlotDigits(slot)) return 0;
  {
    RegKey key;
    std::string existing;
    if (!CreateRegKey(ctx, &key, kRegProduct, kSection)) return 0;
    // Reading the current value first makes a slot with no stored value fail before anything is
    // written.
    if (!QueryStoredText(ctx, key, kKeySetSlots[slot].value_name, SlotDigits(slot), &existing))
      return 0;
    if (!WriteText(ctx, key, kKeySetSlots[slot].value_name, sealed)) return 0;
  }
  auto digits = HexKeyDigits(key_hex.str(), key_hex.size() / 2);
  // The in-memory slot changes only after the store write succeeded; the temporary digits are then
  // wiped.
  g_settings.passwords.keys[slot] = digits;
  Wipe(&digits);
  // Stored last; its failure makes SaveKey return 0 although the slot is already written.
  return StoreRegDword(ctx, kRegProduct, "General", "Login Key", 1);
}

int ResealKeySet(Context& ctx, const Secret& old_block, const Secret& new_block) {
  MasterKey old_master, new_master;
  std::string check;
  if (!DeriveMasterKey(old_block, &old_master) || !DeriveMasterKey(new_block, &new_master) ||
      !LoginCheckValue(new_block, &check))
    return 0;
  RegKey key;
  if (!CreateRegKey(ctx, &key, kRegProduct, kSection)) return 0;
  // Every value is read and re-sealed before the first write, so that a value that cannot be
  // read leaves the store as it was.
  std::array<std::string, kKeySetSize> resealed;
  for (size_t slot = 0; slot < kKeySetSize; ++slot) {
    Secret plain;
    if (!QuerySealedKey(ctx, key, slot, old_master, &plain) ||
        !SealKey(new_master, plain.str(), &resealed[slot]))
      return 0;
  }
  for (size_t slot = 0; slot < kKeySetSize; ++slot)
    if (!WriteText(ctx, key, kKeySetSlots[slot].value_name, resealed[slot])) return 0;
  // The check value follows the slots, so it is replaced only once every slot was written.
  if (!WriteText(ctx, key, "Login Key", check)) return 0;
  // The in-memory check values change only after the store writes succeeded.
  g_stored_check_value = check;
  g_settings.passwords.login_key = check;
  return 1;
}

int LogSealedKeySet(Context& ctx, LogRecord* log) {
  RegKey key;
  if (!OpenRegKey(ctx, &key, kRegProduct, kSection)) return 0;
  std::string text;
  // The check value is 32 hex digits, the 16 bytes LoginCheckValue produces.
  if (!QueryStoredText(ctx, key, "Login Key", 32, &text)) return 0;
  AddMsgToLog(ctx, log, FormatMsg("%s = %s", {"Login Key", text}));
  for (size_t slot = 0; slot < kKeySetSize; ++slot) {
    const char* name = kKeySetSlots[slot].value_name;
    if (!QueryStoredText(ctx, key, name, SlotDigits(slot), &text)) return 0;
    AddMsgToLog(ctx, log, FormatMsg("%s = %s", {name, text}));
  }
  return 1;
}

}  // namespace crv
