#pragma once
// Private to the data layer: the state behind a Database. Owns the Firebird attachment and the
// statements it keeps prepared; the transactions it lists are watched, not owned.

#include <sys/types.h>
#include <QList>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>

#include "toolkit/db/Database.h"
#include "toolkit/db/FirebirdApi_p.h"
#include "toolkit/db/LongCallGate_p.h"
#include "toolkit/db/Prepared_p.h"
#include "toolkit/db/TableDescription_p.h"
#include "toolkit/db/Transaction.h"

struct Database::Impl {
  QString name;
  QStringList params{QStringLiteral("user_name=SYSDBA")};
  bool loginPrompt = false;
  QPointer<Transaction> defaultTransaction;
  fb::Ref<Firebird::IAttachment> attachment;
  QList<QPointer<Transaction>> transactions;            // those that started on this attachment
  fb::LongCallGate gate;                                // where its potentially long calls go
  int serverTimeout = Database::kDefaultServerTimeout;  // seconds
  quint64 rowsAddedOrRemoved = 0;                       // by this program's datasets
  unsigned seenLosses = 0;  // fb::ConnectionLosses() when this attachment was last known good
  // The local file attached, as it was when attached (none for a server's database): a file
  // deleted, moved or replaced under the engine keeps taking writes that are lost at the end.
  struct FileIdentity {
    dev_t device;
    ino_t inode;
  };
  std::optional<FileIdentity> file;

  // Statements the data layer runs again and again (reading a table's description), prepared
  // once per connection; freed before the attachment goes.
  std::map<QString, std::unique_ptr<fb::Prepared>> cachedStatements;
  // Tables described through this attachment, by the name asked for: a dataset opened again
  // on the same table needs no second look at the system tables.
  std::map<QString, TableDescription> descriptions;

  // What was read or prepared through the attachment, dropped before it goes.
  void ForgetAttachmentState() {
    cachedStatements.clear();
    descriptions.clear();
  }
};
