/*
 * Runs the server script as a child process and learns about the server from files in the
 * temporary folder. Start() waits for the databasename file and takes the served name and port
 * from it; databaseNameOf() and a restart build on these. The password and process id are read
 * from their files at each call. Stop() does nothing when the script is not running, so the
 * destructor can call it at any time.
 */
#include "tests/support/server/FirebirdServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include "tests/support/db/EngineShutdown.h"

namespace {

QString ReadTrimmed(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).trimmed();
}

}  // namespace

FirebirdServer::FirebirdServer() {
  ShutdownEngineAtTestEnd();
  // Merged, so that error_ also holds what the script wrote to standard error.
  process_.setProcessChannelMode(QProcess::MergedChannels);
}

FirebirdServer::~FirebirdServer() {
  Stop();
}

QString FirebirdServer::UnavailableReason() {
  if (!QFileInfo::exists(QStringLiteral("/usr/sbin/firebird")))
    return QStringLiteral("the Firebird server package (firebird3.0-server) is not installed");
  return {};
}

bool FirebirdServer::Start() {
  QStringList args{QStringLiteral(CORVANDEL_SOURCE_DIR "/scripts/server.sh"),
                   QStringLiteral("--dir"), dir_.path(), QStringLiteral("--sample-maker"),
                   QStringLiteral(CORVANDEL_SAMPLE_MAKER)};
  if (!port_.isEmpty()) args << QStringLiteral("--port") << port_;
  if (auxPort_ != 0) args << QStringLiteral("--aux-port") << QString::number(auxPort_);
  // A file left by an earlier run would end the wait below before the new server listens.
  QFile::remove(dir_.filePath(QStringLiteral("databasename")));
  process_.start(QStringLiteral("bash"), args);
  // The script writes the name once the server listens, or ends when it cannot start.
  const QString nameFile = dir_.filePath(QStringLiteral("databasename"));
  QDeadlineTimer deadline(120000);
  // Ends when the name appears, the script exits or two minutes have passed; a pass waits at most
  // 100 ms for output.
  while (!QFileInfo::exists(nameFile) && process_.state() != QProcess::NotRunning &&
         !deadline.hasExpired())
    process_.waitForReadyRead(100);
  databaseName_ = ReadTrimmed(nameFile);
  // A missing file also reads as empty, so an early exit and a timeout both end here.
  if (databaseName_.isEmpty()) {
    error_ = QString::fromLocal8Bit(process_.readAll());
    Stop();
    return false;
  }
  port_ = databaseName_.section(QLatin1Char('/'), 1).section(QLatin1Char(':'), 0, 0);
  return true;
}

void FirebirdServer::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();  // the script stops the server on SIGTERM as on Ctrl+C
  if (!process_.waitForFinished(60000)) {
    process_.kill();
    process_.waitForFinished();
  }
}

QString FirebirdServer::databaseNameOf(const QString& fileName) const {
  return databaseName_.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') +
         dir_.filePath(QStringLiteral("data/") + fileName);
}

QString FirebirdServer::password() const {
  return ReadTrimmed(dir_.filePath(QStringLiteral("sysdba.password")));
}

qint64 FirebirdServer::serverPid() const {
  return ReadTrimmed(dir_.filePath(QStringLiteral("server.pid"))).toLongLong();
}
