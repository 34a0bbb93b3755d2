// The "Wizards" tab page.
#include "wizards_page.h"

#include "commands.h"

namespace crv {

// The picture speed is handed to TabPage. Each button below is enabled only when a window for its
// command exists.
WizardsPage::WizardsPage(QWidget* parent, int speed) : TabPage(parent, speed) {
  setObjectName(QStringLiteral("wizards-page"));
  AddButton(kCmdEncryptionWizard, tr("&Encryption Wizard"),
            tr("Encrypt files and folders step by step"));
  AddButton(kCmdDecryptionWizard, tr("&Decryption Wizard"), tr("Decrypt containers step by step"));
  AddButton(kCmdWipeWizard, tr("&Wipe Wizard"), tr("Wipe files beyond recovery step by step"));
}

}  // namespace crv
