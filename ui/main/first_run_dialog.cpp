// The first-run dialog.
#include "first_run_dialog.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "help_window.h"

namespace crv {

// Passes the first-run help topic to AnswerDialog, which builds the Help button from it.
FirstRunDialog::FirstRunDialog(QWidget* owner) : AnswerDialog(owner, kHelpFirstRun) {
  setObjectName(QStringLiteral("first-run"));
  setWindowTitle(tr("Please choose your Login Password"));
  password_ = AddPasswordField(QStringLiteral("password"));
  confirmation_ = AddPasswordField(QStringLiteral("confirmation"));
  auto* form = new QFormLayout;
  form->addRow(tr("Login Password:"), password_);
  form->addRow(tr("Confirmation:"), confirmation_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addSpacing(6);
  layout->addLayout(MakeButtons());
  // The fixed-size constraint sizes the dialog to its layout's hint and stops the user from
  // resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  password_->setFocus();
}

}  // namespace crv
