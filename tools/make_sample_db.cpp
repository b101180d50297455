// Creates a sample database file: make_sample_db <path> [--employees N]

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "toolkit/core/Exception.h"
#include "tools/SampleDatabase.h"

namespace {

int Usage() {
  std::fprintf(stderr, "uso: make_sample_db <fichero.fdb> [--employees N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QString path;
  int employees = 0;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--employees")) {
      bool ok = false;
      employees = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
      if (!ok || employees <= 0) return Usage();
    } else if (path.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
      path = args[i];
    } else {
      return Usage();
    }
  }
  if (path.isEmpty()) return Usage();
  try {
    MakeSampleDatabase(path, employees);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
