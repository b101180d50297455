#pragma once
// Private to the data layer: how its own classes (datasets, statements) reach the Firebird
// handles behind a Database and a Transaction. Hands out handles it does not own; they stay
// valid while the connection stays open and the transaction active.

#include <QString>
#include <chrono>
#include <functional>

#include "toolkit/db/FirebirdApi_p.h"

class Database;
class Transaction;
namespace fb {
class Prepared;
}
struct TableDescription;

struct DataLayerAccess {
  // The attachment; connects first when needed.
  static Firebird::IAttachment* Attachment(Database& database);
  // A statement prepared on the first call for this text, kept until the connection closes.
  // Its user runs it to the end before anyone else can ask for it (one cursor at a time).
  static fb::Prepared& CachedStatement(Database& database, Firebird::ITransaction* transaction,
                                       const QString& sql);
  // The description of a table read through this connection, by the name it was asked for;
  // nullptr when it was not read yet. Valid until the next KeepDescription or
  // ForgetDescriptions.
  static const TableDescription* Description(Database& database, const QString& table);
  static void KeepDescription(Database& database, const QString& table,
                              const TableDescription& description);
  // After a statement that may change the schema: tables are described again.
  static void ForgetDescriptions(Database& database);
  // Runs a potentially long call through the database's runner (see LongCall.h).
  static void RunLong(Database& database, const std::function<void()>& call);
  // Runs a short call where it is, though still within the time a server is given to answer:
  // for letting go of things, from a destructor too, where no event loop may turn.
  static void RunBounded(Database& database, const std::function<void()>& call);
  // How long a call may wait for this connection's server (zero: no limit).
  static std::chrono::milliseconds ServerLimit(Database& database);
  // The started transaction handle; starts the transaction first when needed.
  static Firebird::ITransaction* Handle(Transaction& transaction);
};
