// The "Settings" tab page: the settings dialogs of encryption, decryption and wiping, the login
// password and the key file.
#pragma once
#include "tab_page.h"

namespace crv {

class SettingsPage : public TabPage {
  Q_OBJECT

 public:
  SettingsPage(QWidget* parent, int speed);
};

}  // namespace crv
