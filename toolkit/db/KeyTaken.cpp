#include "toolkit/db/KeyTaken_p.h"

#include <QStringList>

#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/KeyedOrder_p.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/Transaction.h"

namespace {

// The table and the columns of the key, read from the system tables; empty when not found.
struct KeyColumns {
  QString table;
  QStringList columns;
};

KeyColumns ColumnsOf(Database& database, Transaction& transaction, const KeyTakenError& refused) {
  Statement read(database, transaction,
                 QStringLiteral("select s.RDB$FIELD_NAME, i.RDB$RELATION_NAME from RDB$INDICES i "
                                "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                                "where i.RDB$INDEX_NAME = coalesce((select rc.RDB$INDEX_NAME from "
                                "RDB$RELATION_CONSTRAINTS rc where rc.RDB$CONSTRAINT_NAME = ?), ?) "
                                "order by s.RDB$FIELD_POSITION"));
  read.SetParam(0, refused.ByIndex() ? QString() : refused.Name());
  read.SetParam(1, refused.Name());
  KeyColumns key;
  while (read.Fetch()) {
    key.columns << read.ColumnValue(0).toString().trimmed();
    key.table = read.ColumnValue(1).toString().trimmed();
  }
  return key;
}

// Whether a committed row holds the record's values of the key; nullopt when the dataset does
// not hold every column of it, or one of them is null.
std::optional<bool> CommittedRowHolds(DatasetCore& d, Database& database, Transaction& transaction,
                                      const KeyColumns& key) {
  if (key.table.isEmpty() || key.columns.isEmpty()) return std::nullopt;
  QStringList conditions;
  std::vector<QVariant> values;
  for (const QString& name : key.columns) {
    const QVariant value = d.ColumnValue(d.ColumnIndex(name), d.Current());
    if (!value.isValid() || value.isNull()) return std::nullopt;
    conditions << QuotedName(name) + QStringLiteral(" = ?");
    values.push_back(value);
  }
  // Read committed, by the last committed version of each row: another transaction's row not
  // committed yet is not seen, and its lock is not waited for.
  Statement probe(database, transaction,
                  QStringLiteral("select 1 from %1 where %2")
                      .arg(QuotedName(key.table), conditions.join(QStringLiteral(" and "))));
  for (size_t i = 0; i < values.size(); ++i) probe.SetParam(static_cast<int>(i), values[i]);
  return probe.Fetch();
}

}  // namespace

void ExplainKeyTaken(DatasetCore& d, const KeyTakenError& refused) {
  std::optional<bool> committed;
  if (Database* database = d.database) {
    try {
      Transaction look;
      look.SetDefaultDatabase(database);
      look.SetOptions(TransactionOption::ReadCommitted | TransactionOption::RecVersion |
                      TransactionOption::NoWait | TransactionOption::Read);
      const KeyColumns key = ColumnsOf(*database, look, refused);
      committed = CommittedRowHolds(d, *database, look, key);
    } catch (const DatabaseError&) {
      // Not told apart: the engine's own finding stands.
    }
  }
  if (committed == false)
    throw DatabaseError(
        QStringLiteral("Otro usuario está grabando un registro con esa clave; inténtelo de nuevo"),
        refused.details());
  throw DatabaseError(refused.message(), refused.details());
}
