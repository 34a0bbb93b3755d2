// The key set as the store keeps it: sealed under the login's master key in "Passwords".
#include <cerrno>
#include <cstring>

#include "default_keys.h"
#include "log.h"
#include "login.h"
#include "secure.h"
#include "settings_table.h"
#include "status.h"

static_assert(kKeySlots == kKeySetSize, "the settings and the key set share the slots");

namespace {
constexpr const char* kSection = "Passwords";

void Wipe(std::string* secret) {
  SecureZero(secret->data(), secret->size());
  secret->clear();
}

// The stored text of a slot: 2L hex digits read into a buffer of 2L + 1 characters.
int QueryStoredText(RegKey& key, const char* name, size_t digits, std::string* text) {
  std::string buffer(digits + 1, '\0');
  uint32_t size = static_cast<uint32_t>(buffer.size());
  if (!QueryRegValue(key, name, buffer.data(), REG_SZ, &size)) return 0;
  *text = std::string(buffer.c_str(), strnlen(buffer.c_str(), size));
  return 1;
}

size_t SlotDigits(size_t slot) {
  return 2 * KeyLength(kKeySetSlots[slot].index);
}

int WriteText(RegKey& key, const char* name, const std::string& text) {
  return SetRegValue(key, name, text.c_str(), REG_SZ, static_cast<uint32_t>(text.size() + 1));
}
}  // namespace

int QuerySealedKey(RegKey& key, size_t slot, const MasterKey& master, std::string* key_hex) {
  if (slot >= kKeySetSize) return 0;
  std::string sealed;
  if (!QueryStoredText(key, kKeySetSlots[slot].value_name, SlotDigits(slot), &sealed)) return 0;
  // Too short or not hex: unusable like a missing value, and said the same way.
  if (!IsHexKey(sealed, SlotDigits(slot)))
    return ReportFailure("QueryRegValue", 2037,
                         {RegKeyText(kRegProduct, kKeySetSlots[slot].value_name), EINVAL});
  return UnsealKey(master, sealed, key_hex);
}

int LoadKeySet(const std::string& login_block, KeySet* keys) {
  MasterKey master;
  if (!DeriveMasterKey(login_block, &master)) return 0;
  RegKey key;
  if (!OpenRegKey(&key, kRegProduct, kSection)) return 0;
  KeySet loaded;
  for (size_t slot = 0; slot < kKeySetSize; ++slot) {
    if (!QuerySealedKey(key, slot, master, &loaded[slot])) {
      for (std::string& k : loaded) Wipe(&k);
      return 0;
    }
  }
  *keys = loaded;
  for (std::string& k : loaded) Wipe(&k);
  return 1;
}

int WriteSealedKeySet(RegKey& key, const std::string& login_block, const KeySet& keys) {
  MasterKey master;
  std::string check;
  if (!DeriveMasterKey(login_block, &master) || !LoginCheckValue(login_block, &check)) return 0;
  if (!WriteText(key, "Login Key", check)) return 0;
  for (size_t slot = 0; slot < kKeySetSize; ++slot) {
    std::string sealed;
    if (!SealKey(master, keys[slot], &sealed) || sealed.size() != SlotDigits(slot)) return 0;
    if (!WriteText(key, kKeySetSlots[slot].value_name, sealed)) return 0;
  }
  return 1;
}

KeySet DefaultKeySet() {
  KeySet keys;
  for (size_t slot = 0; slot < kKeySetSize; ++slot) keys[slot] = kDefaultKeyHex[slot];
  return keys;
}

int SaveKey(size_t slot, const std::string& key_hex) {
  MasterKey master;
  // Without a login there is no master key: nothing is written and nothing is said.
  if (!g_logged_in || slot >= kKeySetSize || !DeriveMasterKey(g_login_block, &master)) return 0;
  std::string sealed;
  if (!SealKey(master, key_hex, &sealed) || sealed.size() != SlotDigits(slot)) return 0;
  {
    RegKey key;
    std::string existing;
    if (!CreateRegKey(&key, kRegProduct, kSection)) return 0;
    if (!QueryStoredText(key, kKeySetSlots[slot].value_name, SlotDigits(slot), &existing)) return 0;
    if (!WriteText(key, kKeySetSlots[slot].value_name, sealed)) return 0;
  }
  g_settings.passwords.keys[slot] = HexKeyDigits(key_hex, key_hex.size() / 2);
  return StoreRegDword(kRegProduct, "General", "Login Key", 1);
}

int ResealKeySet(const std::string& old_block, const std::string& new_block) {
  MasterKey old_master, new_master;
  std::string check;
  if (!DeriveMasterKey(old_block, &old_master) || !DeriveMasterKey(new_block, &new_master) ||
      !LoginCheckValue(new_block, &check))
    return 0;
  RegKey key;
  if (!CreateRegKey(&key, kRegProduct, kSection)) return 0;
  // Every value is read and re-sealed before the first write, so that a value that cannot be
  // read leaves the store as it was.
  KeySet resealed;
  for (size_t slot = 0; slot < kKeySetSize; ++slot) {
    std::string plain;
    int ok = QuerySealedKey(key, slot, old_master, &plain) &&
             SealKey(new_master, plain, &resealed[slot]);
    Wipe(&plain);
    if (!ok) return 0;
  }
  for (size_t slot = 0; slot < kKeySetSize; ++slot)
    if (!WriteText(key, kKeySetSlots[slot].value_name, resealed[slot])) return 0;
  if (!WriteText(key, "Login Key", check)) return 0;
  g_stored_check_value = check;
  g_settings.passwords.login_key = check;
  return 1;
}

int LogSealedKeySet(LogRecord* log) {
  RegKey key;
  if (!OpenRegKey(&key, kRegProduct, kSection)) return 0;
  std::string text;
  if (!QueryStoredText(key, "Login Key", 32, &text)) return 0;
  AddMsgToLog(log, FormatMsg("%s = %s", {"Login Key", text}));
  for (size_t slot = 0; slot < kKeySetSize; ++slot) {
    const char* name = kKeySetSlots[slot].value_name;
    if (!QueryStoredText(key, name, SlotDigits(slot), &text)) return 0;
    AddMsgToLog(log, FormatMsg("%s = %s", {name, text}));
  }
  return 1;
}
