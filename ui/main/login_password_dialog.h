// The LOGIN dialog "Enter your Login Password": one password field, OK, Cancel and Help.
#pragma once
#include "answer_dialog.h"

namespace crv {

class LoginPasswordDialog : public AnswerDialog {
  Q_OBJECT

 public:
  explicit LoginPasswordDialog(QWidget* owner);
  Secret Password() const { return FieldSecret(password_); }
  // After a wrong password: the whole text selected, the focus in the field.
  void SelectPassword();
  QLineEdit* password_field() const { return password_; }

 private:
  QLineEdit* password_;
};

}  // namespace crv
