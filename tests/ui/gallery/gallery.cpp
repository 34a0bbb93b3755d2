// crv98-gallery FOLDER: saves a picture of every window of the desktop program as a PNG in FOLDER,
// for the README and for review. Runs offscreen unless told otherwise, on settings of its own.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "about_dialog.h"
#include "first_run_dialog.h"
#include "help_window.h"
#include "login_password_dialog.h"
#include "main_window.h"
#if __has_include("gallery_shots.h")
#include "gallery_shots.h"
#define CRV_HAVE_RUN_SHOTS 1
#endif

namespace {

bool Save(QWidget* window, const QString& folder, const QString& name) {
  QApplication::processEvents();
  const QString path = folder + QLatin1Char('/') + name;
  if (window->grab().save(path, "PNG")) return true;
  std::fprintf(stderr, "crv98-gallery: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: crv98-gallery FOLDER\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings, data and temporary files of its own: the windows never touch the user's.
  QTemporaryDir home;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"})
    qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"})
    QDir().mkpath(qEnvironmentVariable(name));
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;
  bool ok = true;

  crv::MainWindow window;
  window.CreatePages();
  window.show();
  const char* const tabs[] = {"wizards", "settings", "view", "info"};
  for (int tab = 0; tab < crv::kTabCount; ++tab) {
    window.ShowTab(tab);
    // A few steps of the picture, as a moment after the page opened.
    for (int step = 0; step < 40 * (tab + 1); ++step) window.current_page()->picture()->Step();
    ok &= Save(&window, folder, QStringLiteral("main-window-%1.png").arg(tabs[tab]));
  }
  window.ShowTab(crv::kTabWizards);

  {
    crv::AboutDialog about(&window);
    about.show();
    ok &= Save(&about, folder, QStringLiteral("about.png"));
  }
  {
    crv::HelpWindow* help = crv::HelpWindow::Show(crv::kHelpWizards, &window);
    ok &= Save(help, folder, QStringLiteral("help.png"));
    help->close();
  }
  {
    crv::LoginPasswordDialog login(&window);
    login.show();
    QTest::keyClicks(login.password_field(), QStringLiteral("secret"));
    ok &= Save(&login, folder, QStringLiteral("login.png"));
  }
  {
    crv::FirstRunDialog first(&window);
    first.show();
    QTest::keyClicks(first.password_field(), QStringLiteral("my secret"));
    QTest::keyClicks(first.confirmation_field(), QStringLiteral("my secret"));
    ok &= Save(&first, folder, QStringLiteral("first-run-password.png"));
  }
#ifdef CRV_HAVE_RUN_SHOTS
  crv::SaveRunWindowShots(folder);
#endif
  return ok ? 0 : 1;
}
