// The "Settings" tab page.
#include "settings_page.h"

#include "commands.h"

namespace crv {

// Each button is enabled only when its command has a window. Otherwise AddButton disables it and
// puts the not-available text in its tool tip.
SettingsPage::SettingsPage(QWidget* parent, int speed) : TabPage(parent, speed) {
  setObjectName(QStringLiteral("settings-page"));
  AddButton(kCmdEncryptionSettings, tr("&Encryption Settings"),
            tr("Ciphers, keys, output and conflicts of encryption runs"));
  AddButton(kCmdDecryptionSettings, tr("&Decryption Settings"),
            tr("Output folder, folders and conflicts of decryption runs"));
  AddButton(kCmdWipeSettings, tr("&Wipe Settings"), tr("Passes and confirmations of wiping"));
  AddButton(kCmdLoginPassword, tr("&Login Password"),
            tr("Change the login password and its rules"));
  // The buttons stack in the order they are added, above the column's closing stretch.
  AddButton(kCmdKeyFile, tr("&Key File"), tr("Create a key file"));
}

}  // namespace crv
