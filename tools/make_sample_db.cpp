// Creates a sample database file:
//   make_sample_db <path> [--employees N] [--named-indexes-only] [--shared-name-prefix]
// --named-indexes-only leaves EMPLOYEE with its primary key and BYNAME alone, as a user's
// database has them; --shared-name-prefix gives the generated employees last names that all
// begin with the same eight letters, as real names often do.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "toolkit/core/Exception.h"
#include "toolkit/db/EngineLockFolder.h"
#include "tools/SampleDatabase.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "uso: make_sample_db <fichero.fdb> [--employees N] [--named-indexes-only] "
               "[--shared-name-prefix]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QString path;
  SampleDatabaseOptions options;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--employees")) {
      bool ok = false;
      options.generatedEmployees = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
      if (!ok || options.generatedEmployees <= 0) return Usage();
    } else if (args[i] == QLatin1String("--named-indexes-only")) {
      options.namedIndexesOnly = true;
    } else if (args[i] == QLatin1String("--shared-name-prefix")) {
      options.sharedNamePrefix = true;
    } else if (path.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
      path = args[i];
    } else {
      return Usage();
    }
  }
  if (path.isEmpty()) return Usage();
  UseOwnEngineLockFolderIfNeeded();
  try {
    MakeSampleDatabase(path, options);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
