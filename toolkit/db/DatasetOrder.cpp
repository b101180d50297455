// The order of a dataset's rows, made by the database: the order asked for, resolved into ORDER
// BY items that an index can serve and that leave no tie unordered.

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/FieldImpl_p.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/MessageLayout_p.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"

namespace {

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::vector<IndexInfo> ReadIndexes(Database& database, Transaction& transaction,
                                   const QString& table) {
  Statement read(
      database, transaction,
      QStringLiteral("select i.RDB$INDEX_NAME, coalesce(i.RDB$UNIQUE_FLAG, 0), "
                     "coalesce(i.RDB$INDEX_TYPE, 0), s.RDB$FIELD_NAME "
                     "from RDB$INDICES i join RDB$INDEX_SEGMENTS s "
                     "on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                     "where (i.RDB$RELATION_NAME = ? or i.RDB$RELATION_NAME = upper(?)) "
                     "and coalesce(i.RDB$INDEX_INACTIVE, 0) = 0 and i.RDB$EXPRESSION_BLR is null "
                     "order by i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"));
  read.SetParam(0, table.trimmed());
  read.SetParam(1, table.trimmed());
  std::vector<IndexInfo> indexes;
  QString current;
  while (read.Fetch()) {
    const QString name = read.ColumnValue(0).toString().trimmed();
    if (name != current || indexes.empty()) {
      current = name;
      indexes.push_back({{}, read.ColumnValue(1).toInt() == 1, read.ColumnValue(2).toInt() == 1});
    }
    indexes.back().columns << read.ColumnValue(3).toString().trimmed();
  }
  return indexes;
}

// The index that walks the rows in this order: its first columns are the order's, all in its
// direction. One that leaves no tie first (unique, or holding the key), then the shortest.
const IndexInfo* ServingIndex(const std::vector<IndexInfo>& indexes, const SortOrder& order,
                              const QStringList& key) {
  const bool descending = order.first().descending;
  for (const SortColumn& c : order)
    if (c.descending != descending) return nullptr;
  auto total = [&](const IndexInfo& index) {
    if (index.unique) return true;
    bool all = !key.isEmpty();
    for (const QString& k : key) all = all && index.columns.contains(k, Qt::CaseInsensitive);
    return all;
  };
  const IndexInfo* best = nullptr;
  for (const IndexInfo& index : indexes) {
    if (index.descending != descending || index.columns.size() < order.size()) continue;
    bool serves = true;
    for (qsizetype i = 0; i < order.size(); ++i)
      serves = serves && SameName(index.columns[i], order[i].field);
    if (!serves) continue;
    if (!best || (total(index) && !total(*best)) ||
        (total(index) == total(*best) && index.columns.size() < best->columns.size()))
      best = &index;
  }
  return best;
}

// Whether every column is text compared by its characters, which reads against an index's
// walk can be cut by (see DownwardCut_p.h).
bool AllText(const fb::Layout& layout, const std::vector<OrderColumn>& columns) {
  for (const OrderColumn& c : columns) {
    const fb::Column& column = layout.columns[static_cast<size_t>(c.column)];
    if ((column.sqlType != SQL_VARYING && column.sqlType != SQL_TEXT) || column.IsOctets() ||
        column.IsUntypedText() || column.chars <= 0)
      return false;
  }
  return true;
}

}  // namespace

void DatasetCore::ResolveOrder(std::vector<OrderColumn>& tieBreak) {
  std::vector<OrderColumn>& items = shape.orderColumns;
  items.clear();
  tieBreak.clear();
  shape.orderTotal = false;
  shape.walkedColumns = 0;
  auto add = [&](std::vector<OrderColumn>& to, const QString& name, bool descending) {
    const int column = ColumnIndex(name);
    if (column < 0) throw DatabaseError(QStringLiteral("No se encuentra el campo '%1'").arg(name));
    to.push_back({Layout().columns[static_cast<size_t>(column)].name, column, descending});
  };
  auto has = [&](const QString& name) {
    for (const OrderColumn& c : items)
      if (SameName(c.name, name)) return true;
    return false;
  };
  // A real key: a row identifier is no column to order by.
  QStringList key = settings.KeyColumns();
  for (const QString& k : key)
    if (ColumnIndex(k) < 0 || SameName(k, QStringLiteral("RDB$DB_KEY"))) key.clear();
  if (shape.order.isEmpty()) {
    // A filter over the kind's own order by the key: the order is said outside the filter,
    // where an index on the key serves it.
    if (!shape.filter.isEmpty() && !key.isEmpty() && settings.HasOrderedSelect() &&
        !settings.OrderedSelect(QString(), QString()).isEmpty()) {
      for (const QString& k : key) add(items, k, false);
      shape.orderTotal = true;
    }
    return;
  }
  auto* table = qobject_cast<TableDataset*>(&self);
  if (table && database && transaction) {
    if (shape.indexesOf != table->TableName()) {
      shape.indexes = ReadIndexes(*database, *transaction, table->TableName());
      shape.indexesOf = table->TableName();
    }
    if (const IndexInfo* index = ServingIndex(shape.indexes, shape.order, key)) {
      // All the index's columns: the engine then walks it. Its ties come in the order of the
      // rows' record numbers, the same at every read but not one a condition can resume from.
      bool readable = true;
      for (const QString& c : index->columns) readable = readable && ColumnIndex(c) >= 0;
      if (readable) {
        for (const QString& c : index->columns) add(items, c, index->descending);
        bool holdsKey = !key.isEmpty();
        for (const QString& k : key) holdsKey = holdsKey && has(k);
        shape.orderTotal = holdsKey;
        if (!holdsKey && !key.isEmpty()) {
          // The key breaks the index's ties, so that every row has its place and far rows are
          // reached by their values. The engine walks the index and sorts only the ties, a
          // bounded stretch of rows at a time (reads are cut where the walk says).
          shape.walkedColumns = static_cast<int>(items.size());
          for (const QString& k : key)
            if (!has(k)) add(items, k, false);
          shape.orderTotal = true;
        }
        return;
      }
    }
    SortOrder reversed = shape.order;
    for (SortColumn& c : reversed) c.descending = !c.descending;
    if (const IndexInfo* index = ServingIndex(shape.indexes, reversed, key)) {
      // Only an index the other way round (a descending order over BYNAME): the rows come as
      // that index's walk read backwards, ties and key included, as they do through an index
      // of this direction.
      bool readable = true;
      for (const QString& c : index->columns) readable = readable && ColumnIndex(c) >= 0;
      if (readable) {
        const bool descending = shape.order.first().descending;
        for (const QString& c : index->columns)
          if (!has(c)) add(items, c, descending);
        bool holdsKey = !key.isEmpty();
        for (const QString& k : key) holdsKey = holdsKey && has(k);
        // An ascending index of text columns whose ties the key breaks: towards the start the
        // reads walk it, towards the end they go against its walk in pieces cut from the top
        // down (KeyedOrderCuts.cpp). Otherwise the engine sorts.
        if (!holdsKey && !key.isEmpty() && descending && !index->descending &&
            AllText(Layout(), items))
          shape.walkedColumns = static_cast<int>(items.size());
        for (const QString& k : key)
          if (!has(k)) add(items, k, descending);
        shape.orderTotal = !key.isEmpty();
        return;
      }
    }
  }
  // By the column's own name: before the first open there are no fields yet.
  for (const SortColumn& c : shape.order)
    if (!has(c.field)) add(items, c.field, c.descending);
  // The engine sorts anyway: the key after the columns costs nothing more.
  for (const QString& k : key)
    if (!has(k)) add(items, k, false);
  shape.orderTotal = !key.isEmpty();
}

void DatasetCore::PrepareSelect(Firebird::ITransaction* handle, const QString& base) {
  shape.base = base;
  if (Layout().columns.empty() && (!shape.order.isEmpty() || !shape.filter.isEmpty())) {
    // The first open: the columns are known only once the dataset's own select is prepared.
    prepared.Prepare(Attachment(), handle, shape.base);
    prepared.TakeLayout();
  }
  std::vector<OrderColumn> tieBreak;
  ResolveOrder(tieBreak);
  prepared.Prepare(Attachment(), handle, shape::Wrap(shape.base, shape));
  if (shape.walkedColumns > 0) {
    // The walk of the index's columns alone, as the cut reads ask for it: when a filter makes
    // the engine gather and sort those rows anyway, the whole order is sorted at once instead.
    DatasetShape walked = shape;
    walked.orderColumns.resize(static_cast<size_t>(shape.walkedColumns));
    auto sorts = [&] {
      fb::Prepared probe(Attachment(), handle,
                         shape::Wrap(shape.base, walked) + QStringLiteral(" rows 1"));
      return probe.Plan().contains(QLatin1String("SORT"));
    };
    bool sorted = sorts();
    if (sorted && walked.orderColumns.front().descending) {
      // A descending order may be walked upwards only, its reads towards the end cut.
      for (OrderColumn& c : walked.orderColumns) c.descending = false;
      sorted = sorts();
    }
    if (sorted) shape.walkedColumns = 0;
  }
  if (!tieBreak.empty() && prepared.Statement().Plan().contains(QLatin1String("SORT"))) {
    // The engine sorts instead of walking the index (a filter made it choose so): then the
    // ties need the key, and the order is total.
    shape.orderColumns.insert(shape.orderColumns.end(), tieBreak.begin(), tieBreak.end());
    shape.orderTotal = true;
    prepared.Prepare(Attachment(), handle, shape::Wrap(shape.base, shape));
  }
  shape.changed = false;
  BindSelectParams(prepared.Statement());
}

int DatasetCore::BindSelectParams(fb::Prepared& statement, const std::vector<QVariant>& extra,
                                  int trailing) {
  const int total = static_cast<int>(statement.Input().columns.size());
  const int own = total - static_cast<int>(shape.filterParams.size() + extra.size()) - trailing;
  int index = 0;
  for (; index < own; ++index) statement.SetParam(index, settings.SelectParam(index));
  for (const QVariant& v : shape.filterParams) statement.SetParam(index++, v);
  for (const QVariant& v : extra) statement.SetParam(index++, v);
  return index;
}

void Dataset::SetOrder(const SortOrder& order) {
  const LongCallTopic topic(QStringLiteral("Ordenando los registros"));
  DatasetCore& d = *core_;
  if (Active())
    for (const SortColumn& c : order)
      if (FieldByName(c.field).IsBlob())
        throw DatabaseError(QStringLiteral("No se puede ordenar por la columna %1").arg(c.field));
  const SortOrder before = d.shape.order;
  if (!d.shape.AskOrder(order)) return;
  if (!Active()) return;
  try {
    Refresh();
  } catch (...) {
    // Back to the order that worked, so that the dataset stays readable.
    d.shape.AskOrder(before);
    try {
      Refresh();
    } catch (...) {
    }
    throw;
  }
}

SortOrder Dataset::Order() const {
  return core_->shape.order;
}
