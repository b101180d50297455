#include "toolkit/db/SqlDataset.h"

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatasetImpl.h"
#include "toolkit/db/NamedParams.h"
#include "toolkit/db/WriteStatements.h"

namespace {

QString Joined(const QStringList& lines) {
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

struct SqlDataset::Private {
  QStringList selectSql, insertSql, modifySql, deleteSql, refreshSql;
  WriteStatement insert, modify, remove, refresh;
  bool prepared = false;

  void Drop() {
    insert = {};
    modify = {};
    remove = {};
    refresh = {};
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
  auto& params = impl().selectParams;
  if (static_cast<size_t>(index) >= params.size()) params.resize(static_cast<size_t>(index) + 1);
  params[static_cast<size_t>(index)] = value;
}

QString SqlDataset::SelectStatement() {
  if (Joined(p_->selectSql).trimmed().isEmpty())
    throw DatabaseError(QStringLiteral("No se ha indicado la consulta del conjunto de datos"));
  p_->Drop();
  // The refresh statement's ":NAME" parameters are the columns that identify a row.
  QStringList keys;
  for (const QString& n : NamedParams::Parse(Joined(p_->refreshSql)).names)
    if (!n.isEmpty()) keys << n;
  impl().keyColumns = keys;
  return NamedParams::Parse(Joined(p_->selectSql)).sql;
}

namespace {

WriteStatement Build(Dataset::Impl& d, const QStringList& lines) {
  WriteStatement w;
  const QString text = Joined(lines);
  if (text.trimmed().isEmpty()) return w;
  const NamedParams parsed = NamedParams::Parse(text);
  for (const QString& name : parsed.names) {
    int column = d.ColumnIndex(name);
    bool old = false;
    if (column < 0 && name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
      column = d.ColumnIndex(name.mid(4));
      old = true;
    }
    if (column < 0)
      throw DatabaseError(
          QStringLiteral("El parámetro :%1 no corresponde a ninguna columna").arg(name));
    w.params.push_back({column, old});
  }
  w.prepared = std::make_unique<fb::Prepared>(d.Attachment(), d.TransactionHandle(), parsed.sql);
  return w;
}

}  // namespace

void SqlDataset::PrepareWriting() {
  if (p_->prepared) return;
  Impl& d = impl();
  p_->insert = Build(d, p_->insertSql);
  p_->modify = Build(d, p_->modifySql);
  p_->remove = Build(d, p_->deleteSql);
  p_->refresh = Build(d, p_->refreshSql);
  p_->prepared = true;
}

void SqlDataset::WriteInsert() {
  if (!p_->insert) throw DatabaseError(QStringLiteral("Este conjunto de datos no admite altas"));
  p_->insert.Run(impl());
}

void SqlDataset::WriteModify() {
  if (!p_->modify)
    throw DatabaseError(QStringLiteral("Este conjunto de datos no admite modificaciones"));
  CheckRowWritten(p_->modify.Run(impl()));
}

void SqlDataset::WriteDelete() {
  if (!p_->remove) throw DatabaseError(QStringLiteral("Este conjunto de datos no admite bajas"));
  CheckRowWritten(p_->remove.Run(impl()));
}

void SqlDataset::RefreshCurrentRow() {
  if (!p_->refresh) return;
  Impl& d = impl();
  std::vector<char> row(p_->refresh.prepared->Output().length);
  if (row.empty() || p_->refresh.Run(d, row.data()) == 0) return;
  d.StoreRefreshedRow(p_->refresh.prepared->Output(), row.data());
}
