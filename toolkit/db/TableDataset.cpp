#include "toolkit/db/TableDataset.h"

#include <algorithm>
#include <cstring>

#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/KeyedOrder_p.h"
#include "toolkit/db/TableDescription_p.h"
#include "toolkit/db/WriteStatements_p.h"

namespace {

// The row identifier travels under a name no table column can clash with by accident.
const QString kDbKey = QStringLiteral("RDB$DB_KEY");

}  // namespace

struct TableDataset::Private {
  QString tableName;
  // Read from the system tables on the first open (or taken from the connection, which
  // keeps what it read).
  bool described = false;
  TableDescription table;
  // Built for the columns of the current open.
  QStringList selected;
  WriteStatement insert;
  ColumnUpdates modify;  // by the columns a save changed
  WriteStatement remove;
  WriteStatement refresh;
  WriteStatement rowCheck;  // the row by its identifier as read, locked
  int dbKeyColumn = -1;
};

TableDataset::TableDataset(QObject* parent) : Dataset(parent), p_(std::make_unique<Private>()) {
  SetInternalColumns({kDbKey});
}

TableDataset::~TableDataset() {
  // The statements belong to this open; drop them before the base closes the cursor.
  p_->insert = {};
  p_->modify.Clear();
  p_->remove = {};
  p_->refresh = {};
  p_->rowCheck = {};
}

QString TableDataset::TableName() const {
  return p_->tableName;
}

void TableDataset::SetTableName(const QString& name) {
  if (Active())
    throw DatabaseError(
        QStringLiteral("No se puede cambiar la tabla de un conjunto de datos abierto"));
  if (name == p_->tableName) return;
  p_->tableName = name;
  p_->described = false;
}

void TableDataset::Describe() {
  Database& database = *GetDatabase();
  database.EnsureConnected();
  const QString asked = p_->tableName.trimmed();
  if (const TableDescription* known = DataLayerAccess::Description(database, asked)) {
    p_->table = *known;
    p_->described = true;
    return;
  }
  Firebird::ITransaction* handle = TransactionHandle();
  // One statement for the columns, whether each is computed, and its place in the primary
  // key; kept prepared by the connection, so that later datasets only run it.
  fb::Prepared& describe = DataLayerAccess::CachedStatement(
      database, handle,
      QStringLiteral(
          "select rf.RDB$FIELD_NAME, f.RDB$COMPUTED_BLR is not null, "
          "(select s.RDB$FIELD_POSITION from RDB$RELATION_CONSTRAINTS rc "
          "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
          "where rc.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
          "and rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and s.RDB$FIELD_NAME = rf.RDB$FIELD_NAME) "
          "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
          "where rf.RDB$RELATION_NAME = ? order by rf.RDB$FIELD_POSITION"));
  const fb::Layout& out = describe.Output();
  std::vector<char> row(out.length);
  std::vector<std::pair<int, QString>> keyParts;
  auto columnsOf = [&](const QString& table) {
    describe.SetParam(0, table);
    fb::Ref<Firebird::IResultSet> cursor(describe.OpenCursor(handle));
    std::vector<TableColumn> found;
    keyParts.clear();
    fb::Status status;
    DataLayerAccess::RunLong(database, [&] {
      for (;;) {
        const int result = cursor->fetchNext(&status, row.data());
        status.Check();
        if (result != Firebird::IStatus::RESULT_OK) break;
        const QString name = fb::Decode(out.columns[0], row.data()).toString().trimmed();
        found.push_back({name, fb::Decode(out.columns[1], row.data()).toBool()});
        const QVariant keyPosition = fb::Decode(out.columns[2], row.data());
        if (keyPosition.isValid()) keyParts.emplace_back(keyPosition.toInt(), name);
      }
      fb::CloseResultSet(cursor, status);
      status.Check();
    });
    return found;
  };
  // Unquoted names are stored in capitals; a quoted one exactly as written.
  QString stored = asked;
  std::vector<TableColumn> columns = columnsOf(stored);
  if (columns.empty() && stored != stored.toUpper()) {
    stored = stored.toUpper();
    columns = columnsOf(stored);
  }
  if (columns.empty())
    throw DatabaseError(QStringLiteral("No existe la tabla '%1'").arg(p_->tableName));

  std::sort(keyParts.begin(), keyParts.end());
  QStringList key;
  for (const auto& part : keyParts) key << part.second;

  p_->table.storedName = stored;
  p_->table.columns = std::move(columns);
  p_->table.primaryKey = key;
  p_->described = true;
  DataLayerAccess::KeepDescription(database, asked, p_->table);
}

QString TableDataset::SelectStatement() {
  if (p_->tableName.trimmed().isEmpty())
    throw DatabaseError(QStringLiteral("No se ha indicado el nombre de la tabla"));
  if (!p_->described) Describe();
  p_->insert = {};
  p_->modify.Clear();
  p_->remove = {};
  p_->refresh = {};
  p_->rowCheck = {};

  // A persistent field list reads exactly those columns; the others keep their values.
  QStringList selected;
  const QStringList wanted = FieldNames();
  if (wanted.isEmpty()) {
    for (const TableColumn& c : p_->table.columns) selected << c.name;
  } else {
    for (const QString& w : wanted) {
      const auto it = std::find_if(
          p_->table.columns.begin(), p_->table.columns.end(),
          [&](const TableColumn& c) { return c.name.compare(w, Qt::CaseInsensitive) == 0; });
      if (it == p_->table.columns.end())
        throw DatabaseError(
            QStringLiteral("La tabla %1 no tiene la columna '%2'").arg(p_->table.storedName, w));
      selected << it->name;
    }
  }
  p_->selected = selected;

  bool keyShown = !p_->table.primaryKey.isEmpty();
  for (const QString& k : p_->table.primaryKey) keyShown = keyShown && selected.contains(k);
  SetKeyColumns(keyShown ? p_->table.primaryKey : QStringList{kDbKey});

  QStringList order;
  for (const QString& k : p_->table.primaryKey) order << QuotedName(k);
  // An order asked for replaces the key order, and a filter says the key order outside the
  // filter: the shape adds either around this select.
  const bool shapeOrders = !Order().isEmpty() || (Filtered() && keyShown);
  return OrderedSelect(QString(), order.isEmpty() || shapeOrders
                                      ? QString()
                                      : QStringLiteral("order by ") + order.join(", "));
}

QString TableDataset::OrderedSelect(const QString& where, const QString& orderBy) {
  QStringList list;
  for (const QString& c : p_->selected) list << QuotedName(c);
  list << QStringLiteral("RDB$DB_KEY as ") + QuotedName(kDbKey);
  QString sql = QStringLiteral("select ") + list.join(QStringLiteral(", ")) +
                QStringLiteral(" from ") + QuotedName(p_->table.storedName);
  if (!where.isEmpty()) sql += QStringLiteral(" where ") + where;
  if (!orderBy.isEmpty()) sql += QLatin1Char(' ') + orderBy;
  return sql;
}

void TableDataset::PrepareWriting() {
  if (p_->insert) return;
  p_->dbKeyColumn = ColumnIndex(kDbKey);
  Firebird::IAttachment* attachment = AttachmentHandle();
  Firebird::ITransaction* handle = TransactionHandle();
  const QString table = QuotedName(p_->table.storedName);

  QStringList names, marks, all;
  std::vector<BoundParam> values;
  std::vector<ColumnUpdates::Writable> writable;
  for (const QString& c : p_->selected) {
    const auto it = std::find_if(p_->table.columns.begin(), p_->table.columns.end(),
                                 [&](const TableColumn& t) { return t.name == c; });
    all << QuotedName(c);
    if (it != p_->table.columns.end() && it->computed) continue;
    names << QuotedName(c);
    marks << QStringLiteral("?");
    values.push_back({ColumnIndex(c), false});
    writable.push_back({ColumnIndex(c), QuotedName(c)});
  }
  const BoundParam key{p_->dbKeyColumn, true};

  WriteStatement insert;
  insert.prepared = std::make_unique<fb::Prepared>(
      attachment, handle,
      QStringLiteral("insert into %1 (%2) values (%3) returning RDB$DB_KEY as %4")
          .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
               QuotedName(kDbKey)));
  insert.params = values;

  WriteStatement remove;
  remove.prepared = std::make_unique<fb::Prepared>(
      attachment, handle, QStringLiteral("delete from %1 where RDB$DB_KEY = ?").arg(table));
  remove.params = {key};

  WriteStatement refresh;
  all << QStringLiteral("RDB$DB_KEY as ") + QuotedName(kDbKey);
  refresh.prepared =
      std::make_unique<fb::Prepared>(attachment, handle,
                                     QStringLiteral("select %1 from %2 where RDB$DB_KEY = ?")
                                         .arg(all.join(QStringLiteral(", ")), table));
  refresh.params = {{p_->dbKeyColumn, false}};

  WriteStatement rowCheck;
  rowCheck.prepared = std::make_unique<fb::Prepared>(
      attachment, handle,
      QStringLiteral("select %1 from %2 where RDB$DB_KEY = ? with lock")
          .arg(all.join(QStringLiteral(", ")), table));
  rowCheck.params = {key};

  p_->insert = std::move(insert);
  p_->modify.Reset(table, std::move(writable), key);
  p_->remove = std::move(remove);
  p_->refresh = std::move(refresh);
  p_->rowCheck = std::move(rowCheck);
}

WriteStatement* TableDataset::RowCheckStatement() {
  return &p_->rowCheck;
}

void TableDataset::WriteInsert() {
  std::vector<char> returned(p_->insert.prepared->Output().length);
  RunWrite(p_->insert, returned.data());
  // The new row's identifier, so that it can be changed or deleted at once.
  TakeReturned(p_->insert.prepared->Output(), returned.data());
}

void TableDataset::WriteModify() {
  // Only the columns this user changed: another user's change to any other column stays.
  WriteStatement* update = p_->modify.For(AttachmentHandle(), TransactionHandle(), EditedColumns());
  if (!update) return;  // nothing changed: the row check found the row and holds it
  CheckRowWritten(RunWrite(*update));
}

void TableDataset::WriteDelete() {
  CheckRowWritten(RunWrite(p_->remove));
}

void TableDataset::RefreshCurrentRow() {
  if (!p_->refresh) return;
  std::vector<char> row(p_->refresh.prepared->Output().length);
  if (RunWrite(p_->refresh, row.data()) == 0) return;
  StoreRefreshedRow(p_->refresh.prepared->Output(), row.data());
}
