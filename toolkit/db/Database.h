#pragma once
// The database connection. Owns its Firebird attachment; does not own the default transaction
// nor the datasets that use it.
//
// A local path opens through the embedded engine, "host:/path" or "host/port:/path" through a
// Firebird server. The parameter list holds "name=value" strings ("user_name=SYSDBA" by
// default); no password is ever stored here: for a server the client library reads its
// standard ISC_PASSWORD variable, or the Login callback asks the user for one attempt.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LongCallRunner;
class Transaction;
namespace Firebird {
class IAttachment;
}

class Database : public QObject {
  Q_OBJECT
 public:
  explicit Database(QObject* parent = nullptr);
  ~Database() override;

  QString DatabaseName() const;
  // Only while closed; a clear Spanish DatabaseError otherwise.
  void SetDatabaseName(const QString& name);

  QStringList Params() const;
  void SetParams(const QStringList& params);

  bool LoginPrompt() const;
  void SetLoginPrompt(bool on);

  Transaction* DefaultTransaction() const;
  void SetDefaultTransaction(Transaction* transaction);

  // Runs before every connection attempt (it may change the database name).
  std::function<void(Database&)> BeforeConnect;

  // Asked when the server refuses the attachment for want of valid credentials: the user
  // name to propose, and whether credentials were given and refused. The answer is used for
  // that attachment only and then wiped; nothing answers a cancel, and Open raises.
  struct LoginAttempt {
    QString userName;
    bool refused = false;
  };
  struct Credentials {
    QString userName;
    QString password;
  };
  std::function<std::optional<Credentials>(const LoginAttempt&)> Login;

  // How long, in seconds, the program waits for a server: to connect, and for the answer to
  // each call. A call not answered in time fails with the lost-connection message and the
  // connection is closed (the next action connects again); the embedded engine has no limit.
  static constexpr int kDefaultServerTimeout = 30;
  int ServerTimeout() const;
  void SetServerTimeout(int seconds);

  // Where calls that can take long go (see LongCall.h); not owned, nullptr runs them inline.
  void SetLongCallRunner(LongCallRunner* runner);
  // Whether a call is on its way through the runner now: code that would use the connection
  // from a timer or a queued event meanwhile waits for a later turn.
  bool CallInFlight() const;
  // How many rows this program's datasets have added or deleted through this connection: a
  // count made before may be out of date for every table that changed.
  quint64 RowsAddedOrRemoved() const;
  void NoteRowsAddedOrRemoved();  // datasets call it after writing an insert or a delete

  bool Connected() const;
  // Fires BeforeConnect, then attaches. An empty name raises the missing-name error.
  void Open();
  void Close();
  // Connect on demand: opens when not yet connected. Datasets call it when they open.
  void EnsureConnected();
  // For a local file: raises a clear Spanish DatabaseError when the file attached is no longer
  // at its path (deleted, moved or replaced since) or can no longer be written. Writes check
  // it first, so that nothing is reported saved into a file that will not keep it.
  void CheckFileWritable() const;
  // Once any connection was found gone: when this one is gone too, connects again (the same
  // name, credentials asked again when the server wants them) and reopens its open datasets,
  // each on its row found again by its key (a table without one: by its identifier, its values
  // as read compared at the save), a pending edit or insertion with its typed values. A row
  // edited and gone meanwhile stays on screen with no identifier: its save says it was deleted.
  // Raises, leaving everything as it was, while the server cannot be reached. Cheap when
  // nothing was lost. Returns whether it connected again.
  bool Revive();

  // Creates a new database file (UTF8 default character set) and leaves it closed. Forced
  // writes (every commit synced to disk) stay on for users' data; throwaway test databases
  // turn them off.
  enum class WriteMode { Synchronous, Asynchronous };
  static void CreateDatabaseFile(const QString& path, const QString& userName = "SYSDBA",
                                 WriteMode mode = WriteMode::Synchronous);

  // Shuts the Firebird client and the embedded engine down in order: their threads end and the
  // engine closes its files. Call once at the end of the process, after the last connection has
  // closed; nothing can connect afterwards.
  static void ShutdownEngine();
  // The Firebird client catches SIGINT and SIGTERM and then shuts every connection down, after
  // which nothing can be saved. Call once at start-up by a program that handles these signals
  // itself and ends in order: the client's shutdown on a signal is refused from then on.
  static void LeaveTerminationSignalsToProgram();

 signals:
  // A new attachment is in place (Open, or connecting again after a loss).
  void AttachmentOpened();
  // The attachment is about to go (Close, or a lost one about to be replaced): what was asked
  // of it must be let go of now.
  void AttachmentClosing();

 private:
  friend class Transaction;       // joins and leaves the list of transactions started here
  friend struct DataLayerAccess;  // the data layer's own classes reach the attachment
  struct Impl;
  // Started transactions are rolled back and their datasets closed when the connection closes.
  void AttachTransaction(Transaction* transaction);
  // A new attachment to the database name, asking for credentials as Open does; the caller
  // owns it.
  Firebird::IAttachment* AttachWithLogin();
  void DetachTransaction(Transaction* transaction);

  std::unique_ptr<Impl> impl_;
};
