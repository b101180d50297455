#pragma once
// A Firebird server started for one test with scripts/server.sh, in a temporary folder of its
// own on a free loopback port, serving the sample database. Owns the folder and the script's
// process; the destructor stops the server.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class FirebirdServer {
 public:
  FirebirdServer();
  ~FirebirdServer();
  FirebirdServer(const FirebirdServer&) = delete;
  FirebirdServer& operator=(const FirebirdServer&) = delete;

  // Why the server cannot run on this machine (the package is missing); empty when it can.
  static QString UnavailableReason();

  // Starts the script and waits until the server accepts connections; false (with error())
  // when it did not. A restart keeps the folder, the port and the password.
  bool Start();
  // The port the server sends database events from (before Start); a free one otherwise.
  void SetAuxPort(quint16 port) { auxPort_ = port; }
  void Stop();  // asks the script to stop the server, and waits for it
  bool Running() const { return process_.state() != QProcess::NotRunning; }

  QString error() const { return error_; }
  QString folder() const { return dir_.path(); }
  // "127.0.0.1/port:/folder/data/dbdemos.gdb"
  QString databaseName() const { return databaseName_; }
  // The served name of another file in the data folder.
  QString databaseNameOf(const QString& fileName) const;
  QString password() const;
  // The server's own process while it runs (0 when unknown): to stop and continue it.
  qint64 serverPid() const;

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QString port_;
  quint16 auxPort_ = 0;
  QString databaseName_;
  QString error_;
};
