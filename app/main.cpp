// crv98, the desktop program: the application object, the start-up and the event loop.
#include <QApplication>
#include <string>
#include <vector>

#include "app_icon.h"
#include "desktop_program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  QApplication::setApplicationName(QStringLiteral("Corvid 98"));
  QApplication::setOrganizationName(QStringLiteral("Brindlecap GmbH"));
  QApplication::setDesktopFileName(QStringLiteral("corvid98"));
  QApplication::setWindowIcon(crv::AppIcon());
  // The program ends through its shutdown sequence, never because a dialog was the last window.
  QApplication::setQuitOnLastWindowClosed(false);

  crv::DesktopProgram program;
  QObject::connect(&program, &crv::DesktopProgram::finished, &app, &QApplication::exit);
  if (!program.Start(std::vector<std::string>(argv + 1, argv + argc))) return 0;
  return app.exec();
}
