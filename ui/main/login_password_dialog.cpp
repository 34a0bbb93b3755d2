// The LOGIN dialog.
#include "login_password_dialog.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "help_window.h"

namespace crv {

// Passes the login help topic to AnswerDialog, which builds the OK, Cancel and Help buttons from
// it.
LoginPasswordDialog::LoginPasswordDialog(QWidget* owner) : AnswerDialog(owner, kHelpLogin) {
  setObjectName(QStringLiteral("login"));
  setWindowTitle(tr("Enter your Login Password"));
  password_ = AddPasswordField(QStringLiteral("password"));
  auto* form = new QFormLayout;
  form->addRow(tr("Login Password:"), password_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addSpacing(6);
  layout->addLayout(MakeButtons());
  // The fixed-size constraint keeps the dialog at its layout's size.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  password_->setFocus();
}

void LoginPasswordDialog::SelectPassword() {
  // Focusing and selecting everything lets the next keystroke replace the wrong password.
  password_->setFocus();
  password_->selectAll();
}

}  // namespace crv
