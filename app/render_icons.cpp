// crv98-icons FOLDER: writes the application icon as FOLDER/SIZExSIZE/corvid98.png for the sizes
// a desktop's icon theme holds (run by the build for the install).
#include <QDir>
#include <cstdio>

#include "app_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: crv98-icons FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString dir = QStringLiteral("%1/%2x%2").arg(folder).arg(size);
    if (!QDir().mkpath(dir) ||
        !crv::AppIconImage(size).save(dir + QStringLiteral("/corvid98.png"), "PNG")) {
      std::fprintf(stderr, "crv98-icons: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
