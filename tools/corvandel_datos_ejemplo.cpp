// corvandel-datos-ejemplo: makes the sample database for an installed program, in a folder of
// the user's (by default the data folder), and gives the settings line that names it.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>

#include "toolkit/core/Exception.h"
#include "toolkit/db/EngineLockFolder.h"
#include "toolkit/settings/IniFile.h"
#include "tools/SampleDatabase.h"

namespace {

// Joined to the chosen folder in main, so the user picks the folder but not the name of the
// database file.
const char kFileName[] = "dbdemos.gdb";

// Converts to the locale's 8-bit encoding and flushes at once, so the accented text suits the
// terminal and messages appear in the order of the calls.
void Print(FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

// Returns the exit status 1, so that main can report and stop in one statement: return Fail(...).
int Fail(const QString& text) {
  Print(stderr, QStringLiteral("corvandel-datos-ejemplo: %1\n").arg(text));
  return 1;
}

QString Help() {
  // %1 and %2 stay as placeholders here; main fills them with the default folder and the settings
  // path.
  return QStringLiteral(
      "Uso: corvandel-datos-ejemplo [OPCIONES] [CARPETA]\n"
      "\n"
      "Crea la base de datos de ejemplo de Corvandel, dbdemos.gdb, en CARPETA (por\n"
      "defecto %1, que se crea si falta) e indica la línea\n"
      "de la sección [CONEXION] que la nombra en el fichero de configuración.\n"
      "\n"
      "Opciones:\n"
      "  --configurar    escribe esa línea en %2\n"
      "  --sobrescribir  sustituye una base de datos dbdemos.gdb que ya exista\n"
      "  -h, --help      muestra esta ayuda\n"
      "\n"
      "Códigos de salida: 0 si se ha creado, 1 si no se ha podido crear (por ejemplo, porque\n"
      "ya existe), 2 si las opciones no son válidas.\n");
}

QString DefaultFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("corvandel"));
}

QString UserSettingsPath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("corvandel/corvandel.INI"));
}

// Whether another program (the engine of a running copy, say) holds the file open.
bool InUse(const QString& path) {
  // O_NOFOLLOW makes the open fail on a symbolic link instead of testing the file it points to. A
  // failed open counts as not in use.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // LOCK_EX conflicts with shared and exclusive locks alike, and LOCK_NB makes a conflict fail at
  // once instead of waiting. Only programs that lock with flock are noticed. A lock gained here
  // ends when the descriptor is closed.
  const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return busy;
}

// An empty folder means that none was chosen, and main then takes DefaultFolder().
struct Options {
  QString folder;
  bool configure = false;
  bool overwrite = false;
  bool help = false;
};

// Takes the arguments without the program name, in any order, with at most one folder.
// "--configurar datos" sets configure and folder "datos"; "a b" fails at "b" because positional is
// already true. On false, options may be partly filled.
bool Parse(const QStringList& args, Options& options) {
  bool positional = false;
  for (const QString& arg : args) {
    if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
      options.help = true;
    } else if (arg == QLatin1String("--configurar")) {
      options.configure = true;
    } else if (arg == QLatin1String("--sobrescribir")) {
      options.overwrite = true;
    } else if (arg.startsWith(QLatin1Char('-')) || positional) {
      return false;
    } else {
      options.folder = arg;
      positional = true;
    }
  }
  return true;
}

// Makes the database under a temporary name beside the target and then puts it in place, so
// a failure leaves an existing database as it was.
void MakeInPlace(const QString& target) {
  QString temporary;
  {
    // The name is built from the target's own, such as dbdemos.gdb.Ab12Cd, so both lie in the same
    // folder and the later rename stays within one file system. The inner block closes the file
    // before its name is handed on.
    QTemporaryFile reserve(target + QStringLiteral(".XXXXXX"));
    reserve.setAutoRemove(false);
    if (!reserve.open()) throw Exception(QStringLiteral("No se puede escribir en %1").arg(target));
    temporary = reserve.fileName();
  }
  QFile::remove(temporary);  // the engine creates the file itself
  try {
    MakeSampleDatabase(temporary);
  } catch (...) {
    // Clears whatever was written before the failure, then passes the same exception on to main.
    QFile::remove(temporary);
    throw;
  }
  // POSIX rename replaces an existing target in one step, so the path names either the old
  // database or the complete new one.
  if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) !=
      0) {
    QFile::remove(temporary);
    throw Exception(QStringLiteral("No se puede escribir %1").arg(target));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options options;
  if (!Parse(app.arguments().mid(1), options)) {
    Print(stderr,
          QStringLiteral("Opciones no válidas. Pruebe «corvandel-datos-ejemplo --help».\n"));
    return 2;
  }
  // Help is answered before the disk is touched, even when other valid options came with it.
  if (options.help) {
    // Both values go into one arg call, so a "%2" inside the folder's path would not be taken for
    // a placeholder.
    Print(stdout, Help().arg(QDir::toNativeSeparators(DefaultFolder()), UserSettingsPath()));
    return 0;
  }

  // Made absolute because this path ends up in the settings: "datos" given in /home/u becomes
  // /home/u/datos, whatever directory the path is later read from.
  const QString folder = QDir::cleanPath(
      QDir(options.folder.isEmpty() ? DefaultFolder() : options.folder).absolutePath());
  if (!QDir().mkpath(folder))
    return Fail(QStringLiteral("No se puede crear la carpeta %1").arg(folder));
  const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
  const QFileInfo existing(path);
  // exists() follows links and is false for a dangling one, so isSymLink() is needed to notice it.
  if (existing.exists() || existing.isSymLink()) {
    if (!options.overwrite)
      return Fail(QStringLiteral("Ya existe %1; se deja como está. Con --sobrescribir se crea de "
                                 "nuevo (sus cambios se pierden).")
                      .arg(path));
    // isFile() is also true for a link to a file, hence the separate link test; the rename would
    // replace the link and not the file behind it.
    if (!existing.isFile() || existing.isSymLink())
      return Fail(QStringLiteral("%1 no es un fichero; no se sustituye.").arg(path));
    if (InUse(path))
      return Fail(QStringLiteral("La base de datos %1 está en uso por otro programa; ciérrelo "
                                 "antes de sustituirla.")
                      .arg(path));
  }

  UseOwnEngineLockFolderIfNeeded();
  try {
    MakeInPlace(path);
  } catch (const std::exception& e) {
    return Fail(QString::fromLocal8Bit(e.what()));
  }
  Print(stdout, QStringLiteral("Base de datos de ejemplo creada: %1\n").arg(path));

  const QString line = QStringLiteral("DATABASENAME=") + path;
  const QString settings = UserSettingsPath();
  if (options.configure) {
    try {
      // The settings folder may not exist yet for this user, so it is made before the file is
      // written.
      QDir().mkpath(QFileInfo(settings).absolutePath());
      IniFile(settings).WriteString(QStringLiteral("CONEXION"), QStringLiteral("DATABASENAME"),
                                    path);
    } catch (const Exception& e) {
      return Fail(e.message());
    }
    Print(stdout, QStringLiteral("Escrito en %1:\n\n[CONEXION]\n%2\n").arg(settings, line));
  } else {
    Print(stdout, QStringLiteral("Para usarla, ponga en %1 (o vuelva a ejecutar la orden con "
                                 "--configurar):\n\n[CONEXION]\n%2\n")
                      .arg(settings, line));
  }
  return 0;
}
