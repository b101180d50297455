/*
 * Builds the trigger and event names by which a table announces its changes, queries the system
 * tables for triggers and keys, and marks a program's own commits. ChangeEventName is the shared
 * link: the trigger posts that name, TableAnnouncesChanges searches for it and OwnChangeCommit
 * expects it. An OwnChangeCommit must be created before the commit, and Done called once it
 * succeeds.
 */
#include "data/ChangeEvents.h"

#include <QRegularExpression>

#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseEvents.h"
#include "toolkit/db/SqlDataset.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"

QString ChangeEventName(const QString& table) {
  return table.toUpper() + QStringLiteral("_CAMBIOS");
}

// The suffix takes 14 characters, so 17 are left for the table: EMPLOYEE gives 22 in all, while a
// 20-letter name loses its last three.
QString ChangeTriggerName(const QString& table) {
  // Names of the engine hold 31 characters at most.
  return (table.toUpper().left(31 - 14) + QStringLiteral("_AVISA_CAMBIOS"));
}

QString ChangeTriggerStatement(const QString& table) {
  return QStringLiteral(
             "create or alter trigger %1 for %2\n"
             "active after insert or update or delete position 32000\n"
             "as\n"
             "begin\n"
             "  post_event '%3';\n"
             "end")
      .arg(ChangeTriggerName(table), table.toUpper(), ChangeEventName(table));
}

bool TableAnnouncesChanges(Database& database, Transaction& transaction, const QString& table) {
  Statement s(database, transaction,
              QStringLiteral("select count(*) from RDB$TRIGGERS\n"
                             "where RDB$RELATION_NAME = ?\n"
                             "  and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0\n"
                             "  and RDB$TRIGGER_SOURCE containing ?"));
  s.SetParam(0, table.toUpper());
  // The quotes belong to the searched text, so the event of a table whose name merely ends the
  // same way does not match.
  s.SetParam(1, QStringLiteral("'%1'").arg(ChangeEventName(table)));
  return s.Fetch() && s.ColumnValue(0).toLongLong() > 0;
}

QStringList PrimaryKeyColumns(Database& database, Transaction& transaction, const QString& table) {
  Statement s(database, transaction,
              QStringLiteral("select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c\n"
                             "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME\n"
                             "where c.RDB$RELATION_NAME = ?\n"
                             "  and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'\n"
                             "order by s.RDB$FIELD_POSITION"));
  // The engine stores unquoted names in upper case, hence the conversion.
  s.SetParam(0, table.toUpper());
  QStringList columns;
  while (s.Fetch()) columns << s.ColumnValue(0).toString();
  return columns;
}

QString WrittenTable(const Dataset& dataset) {
  if (const auto* table = qobject_cast<const TableDataset*>(&dataset)) return table->TableName();
  const auto* sql = qobject_cast<const SqlDataset*>(&dataset);
  if (!sql) return {};
  static const QRegularExpression target(
      QStringLiteral(R"(^\s*(?:update|insert\s+into|delete\s+from)\s+([A-Za-z][A-Za-z0-9_$]*))"),
      QRegularExpression::CaseInsensitiveOption);
  // The first statement that matches decides: "update employee set" yields EMPLOYEE. A quoted
  // table name does not match the pattern.
  for (const QStringList& lines : {sql->ModifySQL(), sql->InsertSQL(), sql->DeleteSQL()}) {
    const QRegularExpressionMatch m = target.match(lines.join(QLatin1Char(' ')));
    if (m.hasMatch()) return m.captured(1).toUpper();
  }
  return {};
}

OwnChangeCommit::OwnChangeCommit(Dataset& dataset) {
  Database* database = dataset.GetDatabase();
  if (!database) return;
  // Nobody listens on a connection without its events.
  auto* events = database->findChild<DatabaseEvents*>(QString(), Qt::FindDirectChildrenOnly);
  if (!events) return;
  const QString table = WrittenTable(dataset);
  if (table.isEmpty()) return;
  name_ = ChangeEventName(table);
  // Set only once the table is known, so after any early return the destructor has nothing to
  // withdraw.
  events_ = events;
  events_->ExpectOwn(name_);
}

OwnChangeCommit::~OwnChangeCommit() {
  if (!done_ && events_) events_->ForgetOwn(name_);
}
