// The About dialog: the program's name, version, what it does and who makes it.
#pragma once
#include <QDialog>

namespace crv {

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* owner);
  // Shows the dialog modally above owner.
  static void Run(QWidget* owner);
};

}  // namespace crv
