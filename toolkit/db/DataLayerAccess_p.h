#pragma once
// Private to the data layer: how its own classes (datasets, statements) reach the Firebird
// handles behind a Database and a Transaction. Hands out handles it does not own; they stay
// valid while the connection stays open and the transaction active.

#include <QString>

#include "toolkit/db/FirebirdApi_p.h"

class Database;
class Transaction;
namespace fb {
class Prepared;
}

struct DataLayerAccess {
  // The attachment; connects first when needed.
  static Firebird::IAttachment* Attachment(Database& database);
  // A statement prepared on the first call for this text, kept until the connection closes.
  // Its user runs it to the end before anyone else can ask for it (one cursor at a time).
  static fb::Prepared& CachedStatement(Database& database, Firebird::ITransaction* transaction,
                                       const QString& sql);
  // The started transaction handle; starts the transaction first when needed.
  static Firebird::ITransaction* Handle(Transaction& transaction);
};
