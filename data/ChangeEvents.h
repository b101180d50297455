#pragma once
// How a table tells the programs on its database that its rows changed: an after-trigger that
// posts one event, named after the table, on every insert, update and delete, delivered at
// commit. The sample database has these triggers; scripts/add_change_events.sh adds the same
// ones to any database. Hands out plain strings; owns nothing.

#include <QPointer>
#include <QString>
#include <QStringList>

class Database;
#include "toolkit/db/DatabaseEvents.h"
class Dataset;
class Transaction;

// The event a table's trigger posts: "EMPLOYEE_CAMBIOS".
QString ChangeEventName(const QString& table);
// The trigger's name: "EMPLOYEE_AVISA_CAMBIOS".
QString ChangeTriggerName(const QString& table);
// The statement that creates the table's trigger, or replaces it when it exists.
QString ChangeTriggerStatement(const QString& table);
// Whether the table has an active trigger posting its change event; false when the table or
// the trigger is missing.
bool TableAnnouncesChanges(Database& database, Transaction& transaction, const QString& table);
// The columns of the table's primary key, in key order; empty when it has none.
QStringList PrimaryKeyColumns(Database& database, Transaction& transaction, const QString& table);
// The table a dataset writes to: a table dataset's own, or the one its SQL statements write;
// empty when neither tells.
QString WrittenTable(const Dataset& dataset);

// Announces the commit about to be made of one change of the dataset's table as this
// program's own, so that the event it posts is not taken for another user's work; the
// announcement is withdrawn when the commit fails (Done was not reached).
class OwnChangeCommit {
 public:
  explicit OwnChangeCommit(Dataset& dataset);
  ~OwnChangeCommit();
  OwnChangeCommit(const OwnChangeCommit&) = delete;
  OwnChangeCommit& operator=(const OwnChangeCommit&) = delete;
  void Done() { done_ = true; }

 private:
  QPointer<DatabaseEvents> events_;
  QString name_;
  bool done_ = false;
};
