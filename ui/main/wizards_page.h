// The "Wizards" tab page: the Encryption, Decryption and Wipe Wizards.
#pragma once
#include "tab_page.h"

namespace crv {

class WizardsPage : public TabPage {
  Q_OBJECT

 public:
  WizardsPage(QWidget* parent, int speed);
};

}  // namespace crv
