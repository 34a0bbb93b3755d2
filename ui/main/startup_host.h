// The host of the interface thread for the start-up, the shutdown and the main window's own work:
// message boxes, the login dialogs behind the library's password questions, and the save-as
// dialog of the log merge.
#pragma once
#include <QPointer>
#include <QWidget>
#include <string>

#include "first_run_dialog.h"
#include "host.h"
#include "login_password_dialog.h"

namespace crv {

class StartupHost : public Host {
 public:
  explicit StartupHost(QWidget* owner = nullptr) : owner_(owner) {}
  ~StartupHost() override;
  void set_owner(QWidget* owner) { owner_ = owner; }

  int MessageBox(const std::string& caption, const std::string& text, int icon) override;
  // "Enter your Login Password" opens the LOGIN dialog, "Please choose your Login Password" the
  // first-run dialog, whose one answer gives the password and then, at the next question, its
  // confirmation. Each dialog stays open while the library asks again after a wrong answer.
  int AskPassword(const std::string& caption, const std::string& prompt, Secret* password) override;
  int AskSaveFileName(const std::string& title, const std::string& filter,
                      const std::string& default_ext, std::string* path) override;

  // Closes the login dialogs that the library left open after its last answer.
  void CloseDialogs();
  LoginPasswordDialog* login_dialog() const { return login_; }
  FirstRunDialog* first_run_dialog() const { return first_run_; }

 private:
  // Where a message shows: above an open login dialog, else above the owner.
  QWidget* MessageParent() const;

  QPointer<QWidget> owner_;
  QPointer<LoginPasswordDialog> login_;
  QPointer<FirstRunDialog> first_run_;
  Secret confirmation_;
  bool confirmation_pending_ = false;
};

}  // namespace crv
