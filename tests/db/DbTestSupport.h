#pragma once
// Helpers for the data layer tests: an observer that writes down what a dataset announced, the
// usual ITEMS table and its IDs, and another user's connection. Owns nothing beyond its own list.

#include <QStringList>
#include <vector>

#include "tests/support/db/TestDatabase.h"
#include "toolkit/db/DataEvents.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/Field.h"
#include "toolkit/db/SortColumn.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/db/Transaction.h"

class EventLog : public DatasetObserver {
 public:
  void OnDataEvent(const DataEventArgs& a) override {
    static const char* const names[] = {
        "ActiveChange", "StateChange", "FieldChange", "RecordChange", "Scroll",   "DataSetChange",
        "RowsFetched",  "RowInserted", "RowRemoved",  "UpdateRecord", "RowsLetGo"};
    QString text = QString::fromLatin1(names[static_cast<int>(a.event)]);
    switch (a.event) {
      case DataEvent::FieldChange:
        text += ':' + a.field->FieldName();
        break;
      case DataEvent::RowsFetched:
        text += QStringLiteral(":%1+%2").arg(a.row).arg(a.count);
        break;
      case DataEvent::Scroll:
      case DataEvent::RowInserted:
      case DataEvent::RowRemoved:
        text += QStringLiteral(":%1").arg(a.row);
        break;
      default:
        break;
    }
    events << text;
  }
  QStringList events;
};

// ITEMS: ID integer primary key, NAME varchar(20); rows 1..count named "Item 1"...
inline void CreateItems(TestDatabase& db, int count) {
  db.exec("create table ITEMS (ID integer not null primary key, NAME varchar(20))");
  if (count > 0)
    db.exec(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do "
                           "begin insert into ITEMS values (:i, 'Item ' || :i); i = i + 1; end "
                           "end")
                .arg(count));
}

// The IDs of ITEMS in the order a plain select gives.
inline QList<int> PlainIds(TestDatabase& db, const QString& order) {
  QList<int> ids;
  for (const QVariantList& row : db.rows("select ID from ITEMS order by " + order))
    ids << row[0].toInt();
  return ids;
}

// The rows as first read, less those deleted since: what an order the engine sorts shows when
// its rows are read again by their places.
inline QList<int> StillThere(const QList<int>& asRead, const QList<int>& now) {
  QList<int> kept;
  for (int id : asRead)
    if (now.contains(id)) kept << id;
  return kept;
}

// Three ways rows let go are read again: by the key, by a name through its index, and by a
// name the engine sorts (no index).
struct LetGoOrder {
  const char* name;
  QList<SortColumn> order;
  const char* index;  // made before opening, "" for none
  const char* plain;  // the same order for a plain select
};
inline const std::vector<LetGoOrder>& LetGoOrders() {
  static const std::vector<LetGoOrder> orders{
      {"key order", {}, "", "ID"},
      {"name order", {{"NAME", false}}, "create index ITEMS_NAME on ITEMS (NAME)", "NAME, ID"},
      {"name order sorted by the engine", {{"NAME", false}}, "", "NAME, ID"},
  };
  return orders;
}

// The ID of the dataset's current record, and of one held row.
inline int CurrentId(Dataset& ds) {
  return ds.FieldByName("ID").Value().toInt();
}
inline int RowId(Dataset& ds, int row) {
  return ds.RowValue(row, ds.FieldByName("ID").Index()).toInt();
}

// ITEMS opened in an order through the test's own connection, holding at most `held` rows.
inline void OpenItems(TableDataset& ds, TestDatabase& db, const SortOrder& order, int held) {
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("ITEMS");
  ds.SetOrder(order);
  ds.SetHeldRows(held);
  ds.Open();
}

// A second connection to the same file, changing rows as another user would.
class OtherUser {
 public:
  explicit OtherUser(const QString& path) {
    database_.SetDatabaseName(path);
    transaction_.SetDefaultDatabase(&database_);
    transaction_.SetParams({"read_committed", "rec_version", "nowait"});
    database_.Open();
  }
  void Exec(const QString& sql) {
    Statement::ExecuteImmediate(database_, transaction_, sql);
    transaction_.Commit();
  }

 private:
  Database database_;
  Transaction transaction_;
};
