/*
 * Runs a dataset on SQL texts given by its user: a select, and optional insert, modify, delete and
 * refresh statements. SelectStatement takes the key columns from the refresh text and discards
 * whatever was prepared; PrepareWriting then builds the other statements against the dataset's
 * columns and has to run before a write, a refresh or a row check can use them. The refresh text
 * serves three ends: it names the key, reads the current row again and, with a lock added, becomes
 * the check before a write.
 */
#include "toolkit/db/SqlDataset.h"

#include <QRegularExpression>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/NamedParams_p.h"
#include "toolkit/db/WriteStatements_p.h"

namespace {

QString Joined(const QStringList& lines) {
  return lines.join(QLatin1Char('\n'));
}

// Brings a name to the form in which the engine stores it: id becomes ID, while a quoted name
// keeps its case and loses its quotes, a doubled quote inside becoming a single one.
QString Unquoted(QString name) {
  name = name.trimmed();
  if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
    return name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
  return name.toUpper();
}

// The select without its closing "order by", when that orders by exactly these columns,
// ascending; empty otherwise.
QString WithoutKeyOrder(const QString& sql, const QStringList& key) {
  // The match must reach the end of the text without meeting a parenthesis or an apostrophe, so an
  // "order by" inside a subquery is not taken for the closing one.
  static const QRegularExpression closing(QStringLiteral("\\border\\s+by\\s+([^()']+?)\\s*;?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = closing.match(sql);
  if (key.isEmpty() || !m.hasMatch()) return {};
  const QStringList items = m.captured(1).split(QLatin1Char(','));
  if (items.size() != key.size()) return {};
  static const QRegularExpression ascending(QStringLiteral("\\s+asc(ending)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
  for (qsizetype i = 0; i < items.size(); ++i) {
    QString item = items[i].trimmed();
    item.remove(ascending);
    // Anything else in the item, such as "desc" or a "rows" clause after the last column, is still
    // part of the text compared and makes it differ. With the key ID, "select * from T order by id
    // asc" gives "select * from T".
    if (Unquoted(item).compare(key[i], Qt::CaseInsensitive) != 0) return {};
  }
  return sql.left(m.capturedStart(0)).trimmed();
}

}  // namespace

struct SqlDataset::Private {
  QStringList selectSql, insertSql, modifySql, deleteSql, refreshSql;
  WriteStatement insert, modify, remove, refresh;
  WriteStatement rowCheck;  // the refresh statement by the key as read, locked
  bool prepared = false;
  // The select without its own order, when that order is by the key; empty otherwise.
  QString unordered;

  // Bound parameters hold column indexes, so the statements are of use only with the columns they
  // were built for.
  void Drop() {
    insert = {};
    modify = {};
    remove = {};
    refresh = {};
    rowCheck = {};
    prepared = false;
  }
};

SqlDataset::SqlDataset(QObject* parent) : Dataset(parent), p_(std::make_unique<Private>()) {}

SqlDataset::~SqlDataset() {
  p_->Drop();
}

QStringList SqlDataset::SelectSQL() const {
  return p_->selectSql;
}
void SqlDataset::SetSelectSQL(const QStringList& lines) {
  if (Active())
    throw DatabaseError(QStringLiteral("No se puede cambiar la consulta de un conjunto abierto"));
  // Nothing is dropped here, because SelectStatement does that before it hands out the new text.
  p_->selectSql = lines;
}
QStringList SqlDataset::InsertSQL() const {
  return p_->insertSql;
}
void SqlDataset::SetInsertSQL(const QStringList& lines) {
  p_->insertSql = lines;
  p_->Drop();
}
QStringList SqlDataset::ModifySQL() const {
  return p_->modifySql;
}
void SqlDataset::SetModifySQL(const QStringList& lines) {
  p_->modifySql = lines;
  p_->Drop();
}
QStringList SqlDataset::DeleteSQL() const {
  return p_->deleteSql;
}
void SqlDataset::SetDeleteSQL(const QStringList& lines) {
  p_->deleteSql = lines;
  p_->Drop();
}
QStringList SqlDataset::RefreshSQL() const {
  return p_->refreshSql;
}
void SqlDataset::SetRefreshSQL(const QStringList& lines) {
  p_->refreshSql = lines;
  p_->Drop();
}

int SqlDataset::ParamCount() const {
  return static_cast<int>(NamedParams::Parse(Joined(p_->selectSql)).names.size());
}

void SqlDataset::SetParam(int index, const QVariant& value) {
  if (index < 0) throw DatabaseError(QStringLiteral("El parámetro %1 no existe").arg(index));
  SetSelectParam(index, value);
}

// Besides returning the text, sets the key columns and the unordered select, which OrderedSelect
// depends on.
QString SqlDataset::SelectStatement() {
  if (Joined(p_->selectSql).trimmed().isEmpty())
    throw DatabaseError(QStringLiteral("No se ha indicado la consulta del conjunto de datos"));
  p_->Drop();
  // The refresh statement's ":NAME" parameters are the columns that identify a row.
  QStringList keys;
  for (const QString& n : NamedParams::Parse(Joined(p_->refreshSql)).names)
    if (!n.isEmpty()) keys << n;
  SetKeyColumns(keys);
  const QString sql = NamedParams::Parse(Joined(p_->selectSql)).sql;
  p_->unordered = WithoutKeyOrder(sql, keys);
  // An order or a filter of the user's is said outside the select, where the select's own
  // order would only make the engine sort twice.
  if (!p_->unordered.isEmpty() && (!Order().isEmpty() || Filtered())) return p_->unordered;
  return sql;
}

// Gives an empty text when the select does not close with an order by its key. The line break
// before the closing parenthesis keeps a "--" comment at the end of the select from swallowing it.
QString SqlDataset::OrderedSelect(const QString& where, const QString& orderBy) {
  if (p_->unordered.isEmpty()) return {};
  QString sql = QStringLiteral("select * from (\n") + p_->unordered + QStringLiteral("\n) own");
  if (!where.isEmpty()) sql += QStringLiteral(" where ") + where;
  if (!orderBy.isEmpty()) sql += QLatin1Char(' ') + orderBy;
  return sql;
}

// An empty text gives an empty statement, which tests as false and stands for an operation that is
// not offered.
WriteStatement SqlDataset::Build(const QStringList& lines) {
  WriteStatement w;
  const QString text = Joined(lines);
  if (text.trimmed().isEmpty()) return w;
  const NamedParams parsed = NamedParams::Parse(text);
  for (const QString& name : parsed.names) {
    int column = ColumnIndex(name);
    bool old = false;
    // A column really called OLD_PRICE wins over the prefix. Only when there is none does
    // :OLD_PRICE mean PRICE as it was read.
    if (column < 0 && name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
      column = ColumnIndex(name.mid(4));
      old = true;
    }
    if (column < 0)
      throw DatabaseError(
          QStringLiteral("El parámetro :%1 no corresponde a ninguna columna").arg(name));
    w.params.push_back({column, old});
  }
  w.prepared = std::make_unique<fb::Prepared>(AttachmentHandle(), TransactionHandle(), parsed.sql);
  return w;
}

void SqlDataset::PrepareWriting() {
  if (p_->prepared) return;
  p_->insert = Build(p_->insertSql);
  p_->modify = Build(p_->modifySql);
  p_->remove = Build(p_->deleteSql);
  p_->refresh = Build(p_->refreshSql);
  p_->rowCheck = BuildRowCheck();
  // Set last: if one of the texts fails to build, the next call starts over with all of them.
  p_->prepared = true;
}

// The refresh statement, with its key parameters taken as read, under a row lock. Firebird
// locks rows of a plain single-table select only; a refresh statement that is not one gives no
// check.
WriteStatement SqlDataset::BuildRowCheck() {
  if (Joined(p_->refreshSql).trimmed().isEmpty()) return {};
  WriteStatement check;
  try {
    // Added as a line of its own, so a comment closing the refresh text cannot hide it.
    check = Build(QStringList(p_->refreshSql) << QStringLiteral("with lock"));
  } catch (const DatabaseError&) {
    // A parameter that matches no column does not get lost here: PrepareWriting builds the plain
    // refresh statement first, and that one raises the error.
    return {};
  }
  // If the user changed the key from 7 to 8, the row is still stored under 7; looking for the
  // edited value would miss it.
  for (BoundParam& p : check.params) p.old = true;
  return check;
}

WriteStatement* SqlDataset::RowCheckStatement() {
  // The pointer is never null, even when there is no check; the statement behind it is empty then,
  // and also after a Drop.
  return &p_->rowCheck;
}

void SqlDataset::WriteInsert() {
  if (!p_->insert) throw DatabaseError(QStringLiteral("Este conjunto de datos no admite altas"));
  RunWrite(p_->insert);
}

void SqlDataset::WriteModify() {
  if (!p_->modify)
    throw DatabaseError(QStringLiteral("Este conjunto de datos no admite modificaciones"));
  // The result of RunWrite is checked for a modify and a delete, which aim at an existing row; an
  // insert has no such row to miss.
  CheckRowWritten(RunWrite(p_->modify));
}

void SqlDataset::WriteDelete() {
  if (!p_->remove) throw DatabaseError(QStringLiteral("Este conjunto de datos no admite bajas"));
  CheckRowWritten(RunWrite(p_->remove));
}

void SqlDataset::RefreshCurrentRow() {
  // Unlike the writes, a missing refresh statement is no error: the row simply stays as it is
  // held.
  if (!p_->refresh) return;
  std::vector<char> row(p_->refresh.prepared->Output().length);
  // When the statement finds no row, the held one is left untouched. The buffer follows the
  // refresh statement's own output, which is why that layout is handed on with it.
  if (row.empty() || RunWrite(p_->refresh, row.data()) == 0) return;
  StoreRefreshedRow(p_->refresh.prepared->Output(), row.data());
}
