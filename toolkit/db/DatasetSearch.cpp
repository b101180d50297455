// Filter, count and search of a dataset's rows, asked of the database with parameters only.

#include <algorithm>
#include <limits>
#include <optional>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/DatasetAction_p.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/FieldImpl_p.h"
#include "toolkit/db/FoldedBound_p.h"
#include "toolkit/db/FoldedWalkBack_p.h"
#include "toolkit/db/FoldedWalkOn_p.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/MessageLayout_p.h"

namespace {

constexpr int kSearchBatch = 256;
constexpr int kRowsAround = 64;  // read before a row found by the database
// Held rows compared here, as shown, before the database is asked; more would cost more
// than the database's answer.
constexpr int kHeldRowsCompared = 2000;

enum class MatchKind { Text, Number, Other };

MatchKind KindOf(const Field& field) {
  switch (field.DataType()) {
    case FieldType::String:
      return MatchKind::Text;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::BigInt:
      return MatchKind::Number;
    default:
      return MatchKind::Other;
  }
}

// The first row in [from, to) (stepping by step) whose field's text starts with the folded
// prefix, -1 when none.
int Scan(const Dataset& dataset, const Field& field, const QString& folded, int from, int to,
         int step) {
  for (int row = from; row != to; row += step)
    if (shape::Folded(dataset.DisplayText(row, field.Index())).startsWith(folded)) return row;
  return -1;
}

}  // namespace

void Dataset::SetFilter(const QString& fieldName, const QString& text) {
  const LongCallTopic topic(QStringLiteral("Filtrando los registros"));
  DatasetCore& d = *core_;
  d.CheckActive();
  Field& field = FieldByName(fieldName);
  const MatchKind kind = KindOf(field);
  if (kind == MatchKind::Other)
    throw DatabaseError(
        QStringLiteral("Solo se puede filtrar por columnas de texto o de números enteros (%1)")
            .arg(field.FieldName()));
  const shape::Condition condition =
      shape::StartsWith(field.FieldName(), kind == MatchKind::Text, text, field.Size());
  DatasetShape before = d.shape;
  d.shape.AskFilter(condition.sql, condition.params, field.FieldName(), text);
  try {
    Refresh();
  } catch (...) {
    d.shape.RestoreFrom(before);
    try {
      Refresh();
    } catch (...) {
    }
    throw;
  }
}

void Dataset::ClearFilter() {
  DatasetCore& d = *core_;
  if (!d.shape.DropFilter()) return;
  if (Active()) Refresh();
}

bool Dataset::Filtered() const {
  return !core_->shape.filter.isEmpty();
}

QString Dataset::FilterField() const {
  return core_->shape.filterField;
}

QString Dataset::FilterText() const {
  return core_->shape.filterText;
}

namespace {

constexpr int kFindSlice = 5000;

// The spellings the index is asked for before any insensitive comparison: the text as typed,
// all in small letters, all in capitals, the first letter a capital, and each word's.
QStringList Capitalisations(const QString& text) {
  QStringList out{text, text.toLower(), text.toUpper()};
  const QString lower = text.toLower();
  const qsizetype first = text.isEmpty() ? 0 : (text.at(0).isHighSurrogate() ? 2 : 1);
  out << text.left(first).toUpper() + text.mid(first);
  out << text.left(first).toUpper() + lower.mid(first);
  QString title;
  bool wordStart = true;
  for (qsizetype i = 0; i < lower.size(); ++i) {
    const QChar c = lower.at(i);
    const qsizetype n = c.isHighSurrogate() && i + 1 < lower.size() ? 2 : 1;
    const QString unit = lower.mid(i, n);
    title += wordStart ? unit.toUpper() : unit;
    wordStart = !c.isLetter() && !c.isHighSurrogate() && !c.isDigit();
    i += n - 1;
  }
  out << title;
  out.removeDuplicates();
  return out;
}

// The typed text's spellings, each as a plain "starting with" the index serves.
std::vector<shape::Condition> ExactConditions(const Field& field, const QString& text) {
  std::vector<shape::Condition> out;
  const QString quoted = shape::Quoted(field.FieldName());
  for (const QString& spelling : Capitalisations(text)) {
    if (field.Size() > 0 && spelling.toUcs4().size() > field.Size()) continue;
    out.push_back({QStringLiteral("%1 starting with ?").arg(quoted), {spelling}});
  }
  return out;
}

// The values of a whole-number column whose text starts with the typed digits, as ranges of
// values in ascending order: "999000" is 999000, 9990000 to 9990009, 99900000 to 99900099...
// up to the type's highest value. Empty when no value's text starts so.
std::vector<std::pair<qint64, qint64>> NumberRanges(const Field& field, const QString& text) {
  const qint64 top = field.DataType() == FieldType::SmallInt  ? 32767
                     : field.DataType() == FieldType::Integer ? 2147483647
                                                              : std::numeric_limits<qint64>::max();
  const bool negative = text.startsWith(QLatin1Char('-'));
  const QString digits = negative ? text.mid(1) : text;
  std::vector<std::pair<qint64, qint64>> ranges;
  if (digits.isEmpty()) {
    // "-": every value below zero; nothing: every value.
    ranges.push_back({negative ? -top - 1 : -top - 1, negative ? -1 : top});
    return ranges;
  }
  for (const QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
  if (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) return {};
  bool ok = false;
  const quint64 prefix = digits.toULongLong(&ok);
  // In magnitude: below zero the type reaches one further.
  const quint64 limit = static_cast<quint64>(top) + (negative ? 1 : 0);
  if (!ok || prefix > limit) return {};
  if (prefix == 0) {
    if (!negative) ranges.push_back({0, 0});
    return ranges;
  }
  // Each range holds the values with one more digit than the one before.
  quint64 low = prefix;
  quint64 width = 1;
  for (;;) {
    const quint64 high = std::min(low + (width - 1), limit);
    if (negative)
      ranges.push_back({static_cast<qint64>(0 - high), static_cast<qint64>(0 - low)});
    else
      ranges.push_back({static_cast<qint64>(low), static_cast<qint64>(high)});
    if (low > limit / 10) break;
    low *= 10;
    width *= 10;
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

shape::Condition RangeCondition(const Field& field,
                                const std::vector<std::pair<qint64, qint64>>& ranges) {
  shape::Condition c;
  if (ranges.empty()) {
    c.sql = QStringLiteral("1 = 0");
    return c;
  }
  QStringList parts;
  for (const auto& [low, high] : ranges) {
    parts << QStringLiteral("%1 between ? and ?").arg(shape::Quoted(field.FieldName()));
    c.params.push_back(QVariant(low));
    c.params.push_back(QVariant(high));
  }
  c.sql = QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
  return c;
}

// Whether two messages hold the same values in the order's columns: in a total order, the
// same row.
bool SameRow(const DatasetCore& d, const char* a, const char* b) {
  for (const OrderColumn& c : d.Order())
    if (!fb::SameValue(d.Layout().columns[static_cast<size_t>(c.column)], a, b)) return false;
  return true;
}

// Of rows read from the database, the one that comes first in the order, asked of it.
std::vector<char> Earliest(DatasetCore& d, std::vector<std::vector<char>> rows) {
  if (rows.size() <= 1) return rows.empty() ? std::vector<char>() : std::move(rows.front());
  QStringList alternatives;
  std::vector<QVariant> values;
  for (const std::vector<char>& row : rows) {
    QStringList equal;
    for (const OrderColumn& c : d.Order()) {
      const fb::Column& column = d.Layout().columns[static_cast<size_t>(c.column)];
      if (column.IsNull(row.data())) {
        equal << QuotedName(c.name) + QStringLiteral(" is null");
      } else {
        equal << QuotedName(c.name) + QStringLiteral(" = ?");
        values.push_back(fb::Decode(column, row.data()));
      }
    }
    alternatives << QLatin1Char('(') + equal.join(QStringLiteral(" and ")) + QLatin1Char(')');
  }
  std::vector<char> first;
  if (d.FindBeyond(alternatives.join(QStringLiteral(" or ")), values, nullptr, true, first))
    return first;
  return std::move(rows.front());
}

// In an order the engine sorts, rows read on through the read already open before the row is
// read around anew: that read would sort every row after it again.
constexpr int kReadOnRather = 16384;

// Makes the row current: among the held rows when it is there, otherwise read around by key.
// readOn: the row may lie ahead of the held ones.
void MoveToRow(Dataset& ds, DatasetCore& d, const std::vector<char>& row, bool readOn = true) {
  auto moveAmong = [&](int from) {
    for (int i = from; i < d.RowCount(); ++i) {
      if (SameRow(d, d.RowBuffer(i), row.data())) {
        ds.MoveTo(i);
        return true;
      }
    }
    return false;
  };
  if (moveAmong(0)) return;
  const bool sorted = !d.CutsReads() && !d.OrderWalksIndex();
  for (int read = 0; sorted && readOn && read < kReadOnRather;) {
    const int from = d.RowCount();
    const int got = d.FetchRows(kSearchBatch * 4, true);
    if (got <= 0) break;
    if (moveAmong(from)) return;
    read += got;
  }
  // Rows before it come with it only where an index reads them back; otherwise the engine
  // would sort every row before it, and they come when the user scrolls up.
  d.AnchorAt(row.data(), sorted || (d.CutsReads() && !d.WalkServed(false)) ? 0 : kRowsAround);
  d.position.Anchored(d.RowCount());
  d.Notify(DataEvent::DataSetChange);
}

// Moves to the first row beyond from (nullptr: from the start) that meets the condition, asked
// of the database.
bool MoveToFound(Dataset& ds, DatasetCore& d, const shape::Condition& condition, const char* from,
                 bool forward) {
  std::vector<char> row;
  if (!d.FindBeyond(condition.sql, condition.params, from, forward, row)) return false;
  MoveToRow(ds, d, row, forward);
  return true;
}

// The search in orders that are not keyed, and for columns the database cannot compare as
// shown: at once, as before, with the index asked first.
bool FindFirstAtOnce(Dataset& ds, DatasetCore& d, Field& field, const QString& text) {
  const QString fieldName = field.FieldName();
  const MatchKind kind = KindOf(field);
  if (d.position.AtStart() && (kind == MatchKind::Other || d.RowCount() <= kHeldRowsCompared)) {
    const int hit = Scan(ds, field, shape::Folded(text), 0, d.RowCount(), 1);
    if (hit >= 0) {
      ds.MoveTo(hit);
      return true;
    }
    if (!d.ahead.IsOpen()) return false;
  } else if (kind == MatchKind::Other) {
    // Compared here, from the first row on.
    d.ReopenAtStart();
    d.Notify(DataEvent::DataSetChange);
    if (Scan(ds, field, shape::Folded(text), 0, d.RowCount(), 1) == 0) {
      ds.MoveTo(0);
      return true;
    }
  }
  if (kind == MatchKind::Other) {
    // No database comparison agrees with the shown text of these: read on and compare here.
    return ds.FindNext(fieldName, text, true);
  }
  // The rows held do not hold it: the database says which row is the first, by its key; the
  // index is asked for the typed spellings before the insensitive comparison runs.
  QStringList keys;
  for (const QString& k : d.settings.KeyColumns()) keys << shape::Quoted(k);
  Firebird::ITransaction* handle = d.TransactionHandle();
  auto firstKey = [&](const shape::Condition& condition, std::vector<QVariant>& key) {
    fb::Prepared first(
        d.Attachment(), handle,
        shape::Wrap(d.shape.base, d.shape, keys.join(QStringLiteral(", ")), condition.sql) +
            QStringLiteral(" rows 1"));
    d.BindSelectParams(first, condition.params);
    std::vector<char> row(first.Output().length);
    if (!first.Execute(handle, row.data())) return false;
    key.clear();
    for (const fb::Column& c : first.Output().columns) key.push_back(fb::Decode(c, row.data()));
    return true;
  };
  std::vector<QVariant> key;
  std::vector<std::vector<QVariant>> found;
  if (kind == MatchKind::Text) {
    for (const shape::Condition& exact : ExactConditions(field, text))
      if (firstKey(exact, key)) found.push_back(key);
  } else if (firstKey(RangeCondition(field, NumberRanges(field, text)), key)) {
    found.push_back(key);
  }
  if (found.size() > 1 && keys.size() == 1) {
    // The first of them in the order.
    shape::Condition among{shape::Quoted(d.settings.KeyColumns().first()) + QStringLiteral(" in ("),
                           {}};
    for (size_t i = 0; i < found.size(); ++i) {
      among.sql += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
      among.params.push_back(found[i].front());
    }
    among.sql += QLatin1Char(')');
    if (firstKey(among, key)) found = {key};
  }
  if (!found.empty()) {
    key = found.front();
  } else if (kind != MatchKind::Text ||
             !firstKey(shape::StartsWith(fieldName, true, text, field.Size()), key)) {
    return false;
  }
  if (key.size() == 1 && ds.FindField(d.settings.KeyColumns().first()))
    return ds.Locate(d.settings.KeyColumns().first(), key[0]);
  // A key the fields do not show (the row identifier): read on until that row.
  std::vector<int> columns;
  for (const QString& k : d.settings.KeyColumns()) columns.push_back(d.ColumnIndex(k));
  int scanned = 0;
  for (;;) {
    for (; scanned < d.RowCount(); ++scanned) {
      bool same = true;
      for (size_t i = 0; i < columns.size() && same; ++i)
        same = d.ColumnValue(columns[i], scanned) == key[i];
      if (same) {
        ds.MoveTo(scanned);
        return true;
      }
    }
    if (!d.ahead.IsOpen()) return false;
    d.FetchRows(kSearchBatch, true);
  }
}

}  // namespace

// Where a search as the user types stands: what it looks for, the row found so far, and the
// rows already compared.
struct Dataset::FindProgress::State {
  QString field;
  QString text;
  quint64 generation = 0;
  bool found = false;
  bool done = true;
  std::vector<char> match;    // the row the index found, or the insensitive comparison
  std::vector<char> scanned;  // the rows up to this one are no match; empty: none compared
  shape::Condition insensitive;
  // Going up the order's index from value to value, over those that cannot match.
  bool walks = false;
  QString folded;
  // In an order the engine sorts: the table a slice of keys at a time, the first match so far.
  QVariant sliceFrom;
  std::vector<char> best;
};

namespace {

constexpr int kProbesAtOnce = 2;    // as the key is answered; the rest between events
constexpr int kRowsPerProbe = 256;  // a probe of the index costs about what comparing so many does

// The field's text in a row read from the database; none when null.
std::optional<QString> TextIn(const DatasetCore& d, const Field& field,
                              const std::vector<char>& row) {
  const fb::Column& c =
      d.Layout().columns[static_cast<size_t>(static_cast<const FieldImpl&>(field).Column())];
  if (c.IsNull(row.data())) return std::nullopt;
  return fb::Decode(c, row.data()).toString();
}

// Whether the order starts with the text field, upwards, walked by an index: its values then
// come up in the order of their code points, and a probe of the index finds the next one.
bool WalksFolded(DatasetCore& d, const Field& field, const QString& folded) {
  const int column = static_cast<const FieldImpl&>(field).Column();
  if (folded.isEmpty() || !d.Keyed() || d.Order().empty() || d.Order().front().column != column ||
      d.Order().front().descending)
    return false;
  const fb::Column& c = d.Layout().columns[static_cast<size_t>(column)];
  if ((c.sqlType != SQL_VARYING && c.sqlType != SQL_TEXT) || c.IsOctets() || c.IsUntypedText())
    return false;
  return d.OrderWalksIndex();
}

// Whether the order starts with the text field going down, its rows read up an ascending
// index: the first match going down is then the last one going up.
bool WalksFoldedDown(DatasetCore& d, const Field& field, const QString& folded) {
  const int column = static_cast<const FieldImpl&>(field).Column();
  if (folded.isEmpty() || !d.Keyed() || d.Order().empty() || d.Order().front().column != column ||
      !d.Order().front().descending)
    return false;
  const fb::Column& c = d.Layout().columns[static_cast<size_t>(column)];
  if ((c.sqlType != SQL_VARYING && c.sqlType != SQL_TEXT) || c.IsOctets() || c.IsUntypedText())
    return false;
  return d.CutsReads() && d.WalkServed(false);
}

// The insensitive comparison alone, which no index serves: asked of rows found otherwise.
shape::Condition InsensitiveOnly(const Field& field, const QString& text) {
  return {
      shape::Quoted(field.FieldName()) + QStringLiteral(" collate UNICODE_CI_AI starting with ?"),
      {text}};
}

// Of the typed text's spellings, the row of the least value the index walk finds above the
// value compared last (none: from the start), the first of its ties; empty when none.
std::vector<char> FirstSpelledUp(DatasetCore& d, const Field& field, const QString& text,
                                 const std::optional<QString>& from) {
  std::optional<QString> least;
  for (const shape::Condition& exact : ExactConditions(field, text)) {
    std::vector<char> up;
    if (!d.FirstUpTheWalk(exact.sql, exact.params, up)) continue;
    const std::optional<QString> value = TextIn(d, field, up);
    if (value && (!from || CodePointsBelow(*from, *value)) &&
        (!least || CodePointsBelow(*value, *least)))
      least = value;
  }
  std::vector<char> first;
  if (least)
    d.FindBeyond(shape::Quoted(field.FieldName()) + QStringLiteral(" = ?"), {*least}, nullptr, true,
                 first);
  return first;
}

// At most `probes` probes of the index from the last value compared on, each to the least
// value that could match; the first that does is the match (the first of its ties in the
// order). True when the search is over; false with s.walks cleared when the walk does not come
// up in the order of code points (another collation), so the rows are compared one by one.
bool WalkFolded(Dataset& ds, DatasetCore& d, const Field& field, Dataset::FindProgress::State& s,
                int probes) {
  const QString quoted = shape::Quoted(field.FieldName());
  for (int i = 0; i < probes; ++i) {
    const std::optional<QString> from =
        s.scanned.empty() ? std::nullopt : TextIn(d, field, s.scanned);
    std::optional<QString> bound = NextFoldedBound(from ? &*from : nullptr, s.folded);
    if (bound && field.Size() > 0 && bound->toUcs4().size() > field.Size()) {
      // A lower bound passes over less: the column holds no longer text.
      const QList<uint> cut = bound->toUcs4().mid(0, field.Size());
      bound = QString::fromUcs4(reinterpret_cast<const char32_t*>(cut.constData()), cut.size());
    }
    std::vector<char> up;
    if (!bound || !d.FirstUpTheWalk(quoted + QStringLiteral(" >= ?"), {*bound}, up)) {
      s.done = true;
      return true;
    }
    const std::optional<QString> value = TextIn(d, field, up);
    if (!value || CodePointsBelow(*value, *bound) || (from && !CodePointsBelow(*from, *value))) {
      s.walks = false;
      return false;
    }
    if (FoldedStartsWith(*value, s.folded)) {
      std::vector<char> first;
      const std::optional<QString> held =
          s.match.empty() ? std::nullopt : TextIn(d, field, s.match);
      if (held && *held == *value) {
        // The spelling the index found first is the first match.
        s.done = true;
        return true;
      }
      // The first of its ties, if the database's comparison agrees that it matches.
      const shape::Condition same = InsensitiveOnly(field, s.text);
      if (d.FindBeyond(quoted + QStringLiteral(" = ? and ") + same.sql, {*value, same.params[0]},
                       nullptr, true, first)) {
        s.match = std::move(first);
        MoveToRow(ds, d, s.match);
        s.generation = d.generations.Result();
        s.found = true;
        s.done = true;
        return true;
      }
    }
    s.scanned = std::move(up);
  }
  return false;
}

// The rows around the row a walk found read again, that row current.
void AnchorAround(DatasetCore& d, const std::vector<char>& row) {
  d.AnchorAt(row.data(), kRowsAround);
  d.position.Anchored(d.RowCount());
  d.Notify(DataEvent::DataSetChange);
}

// The database's own comparison has the last word on the row a walk points at: the held row
// `at` becomes current when it matches; none (ask the database as before) when it does not.
std::optional<bool> TakeWhenItMatches(Dataset& ds, DatasetCore& d, const Field& field,
                                      const QString& text, int at) {
  const shape::Condition condition = shape::StartsWith(field.FieldName(), true, text, field.Size());
  if (at < 0 || at >= d.RowCount() ||
      !d.AnchorMeets(condition.sql, condition.params, d.RowBuffer(at)))
    return std::nullopt;
  ds.MoveTo(at);
  return true;
}

// Backwards in an order led by the text field up an index: the match placed by probes up the
// index, then the rows before the row after it read back by bounded ranges, so that the engine
// never sorts the rows before the current one. False when none matches; none when the walk
// cannot tell and the database is to be asked as before.
std::optional<bool> FindBackUpTheWalk(Dataset& ds, DatasetCore& d, const Field& field,
                                      const QString& text, const char* limit) {
  const MatchBefore before =
      LastMatchBefore(d, static_cast<const FieldImpl&>(field).Column(), shape::Folded(text), limit);
  if (before.kind == MatchBefore::Kind::None) return false;
  if (before.kind != MatchBefore::Kind::JustBefore) return std::nullopt;
  AnchorAround(d, before.next);
  return TakeWhenItMatches(ds, d, field, text, d.Current() - 1);
}

// The first match after a row (nullptr: from the start) in an order led by the text field
// going down an ascending index: the last match below it up the index, placed by its probes,
// then the row after the one above it, so that the engine sorts no rows. False when none
// matches; none when the walk cannot tell and the database is to be asked as before.
std::optional<bool> FirstDownTheWalk(Dataset& ds, DatasetCore& d, const Field& field,
                                     const QString& text, const char* limit) {
  const MatchBefore last =
      LastMatchBefore(d, static_cast<const FieldImpl&>(field).Column(), shape::Folded(text), limit);
  if (last.kind == MatchBefore::Kind::None) return false;
  if (last.kind == MatchBefore::Kind::Unsure) return std::nullopt;
  int at = 0;
  if (last.kind == MatchBefore::Kind::AtTop) {
    d.ReopenAtStart();
    d.Notify(DataEvent::DataSetChange);
  } else {
    AnchorAround(d, last.next);
    at = d.Current() + 1;
    if (at >= d.RowCount() && d.ahead.IsOpen()) d.FetchRows(1, true);
  }
  return TakeWhenItMatches(ds, d, field, text, at);
}

// Onwards in an order led by the text field up an index: the next match found by probes of
// the index over the values that cannot match, not by comparing every row up to it. None when
// the walk cannot tell and the database is to be asked as before.
std::optional<bool> FindOnUpTheWalk(Dataset& ds, DatasetCore& d, const Field& field,
                                    const QString& text, const char* limit) {
  const MatchAfter after =
      FirstMatchAfter(d, static_cast<const FieldImpl&>(field).Column(), shape::Folded(text), limit);
  if (after.kind == MatchAfter::Kind::None) return false;
  if (after.kind == MatchAfter::Kind::Unsure) return std::nullopt;
  // The database's own comparison has the last word on the row the walk points at.
  const shape::Condition condition = shape::StartsWith(field.FieldName(), true, text, field.Size());
  if (!d.AnchorMeets(condition.sql, condition.params, after.row.data())) return std::nullopt;
  MoveToRow(ds, d, after.row);
  return true;
}

}  // namespace

Dataset::FindProgress::FindProgress() : state_(std::make_unique<State>()) {}
Dataset::FindProgress::~FindProgress() = default;
Dataset::FindProgress::FindProgress(FindProgress&&) noexcept = default;
Dataset::FindProgress& Dataset::FindProgress::operator=(FindProgress&&) noexcept = default;

bool Dataset::FindProgress::Found() const {
  return state_->found;
}

bool Dataset::FindProgress::Done() const {
  return state_->done;
}

void Dataset::StartFind(FindProgress& progress, const QString& fieldName, const QString& text) try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Buscando"));
  DatasetCore& d = *core_;
  d.CheckActive();
  Field& field = FieldByName(fieldName);
  FindProgress::State& s = *progress.state_;
  d.Settle();
  d.BringBackCurrent();
  // A longer text matches only rows the shorter one matched: the rows compared stay no match,
  // and the spellings of the longer text lie from the last match on.
  const bool goesOn = s.field == field.FieldName() && s.generation == d.generations.Result() &&
                      !s.text.isEmpty() && shape::Folded(text).startsWith(shape::Folded(s.text)) &&
                      (s.found || !s.done);
  if (!goesOn) {
    s.match.clear();
    s.scanned.clear();
  }
  s.field = field.FieldName();
  s.text = text;
  s.generation = d.generations.Result();
  s.found = false;
  s.done = true;
  if (field.IsBlob()) return;
  const MatchKind kind = KindOf(field);
  if (kind == MatchKind::Other || !d.Keyed()) {
    s.found = FindFirstAtOnce(*this, d, field, text);
    s.match.clear();
    s.scanned.clear();
    s.generation = d.generations.Result();
    return;
  }
  const QString folded = shape::Folded(text);
  s.insensitive = shape::StartsWith(field.FieldName(), true, text, field.Size());
  s.folded = folded;
  s.walks = false;
  s.sliceFrom = QVariant();
  s.best.clear();
  if (kind == MatchKind::Text && WalksFoldedDown(d, field, folded)) {
    // Down an ascending index: the whole answer from a few probes of it, nothing left to
    // compare in slices.
    if (const std::optional<bool> found = FirstDownTheWalk(*this, d, field, text, nullptr)) {
      s.found = *found;
      s.match.clear();
      if (s.found) s.match.assign(d.RecordBuffer(), d.RecordBuffer() + d.Layout().length);
      s.scanned.clear();
      s.generation = d.generations.Result();
      return;
    }
  }
  if (goesOn && kind == MatchKind::Text && !s.match.empty()) {
    // Asked by its key: another user may have changed or deleted it.
    const shape::Condition same = InsensitiveOnly(field, text);
    if (d.AnchorMeets(same.sql, same.params, s.match.data())) {
      // The last match still matches: the answer at once. The rows before it are compared
      // again after it, as others may have changed them.
      MoveToRow(*this, d, s.match);
      s.found = true;
      s.done = false;
      s.walks = WalksFolded(d, field, folded);
      s.generation = d.generations.Result();
      return;
    }
    s.match.clear();
  }
  if (!goesOn && d.position.AtStart() && d.RowCount() <= kHeldRowsCompared) {
    // The held rows from the first one on are compared here.
    const int hit = Scan(*this, field, shape::Folded(text), 0, d.RowCount(), 1);
    if (hit >= 0) {
      MoveTo(hit);
      const char* row = d.RowBuffer(hit);
      s.match.assign(row, row + d.Layout().length);
      s.found = true;
      return;
    }
    if (!d.ahead.IsOpen()) return;
    if (d.RowCount() > 0) {
      const char* last = d.RowBuffer(d.RowCount() - 1);
      s.scanned.assign(last, last + d.Layout().length);
    }
  }
  if (kind == MatchKind::Text && WalksFolded(d, field, folded)) {
    // Up the index from value to value, over those that cannot match: a few probes now.
    s.walks = true;
    s.done = false;
    const std::optional<QString> from =
        s.scanned.empty() ? std::nullopt : TextIn(d, field, s.scanned);
    s.match = FirstSpelledUp(d, field, text, from);
    if (!s.match.empty()) {
      MoveToRow(*this, d, s.match);
      s.found = true;
    }
    WalkFolded(*this, d, field, s, kProbesAtOnce);
    s.generation = d.generations.Result();
    return;
  }
  const char* from = !s.match.empty()     ? s.match.data()
                     : !s.scanned.empty() ? s.scanned.data()
                                          : nullptr;
  const bool inclusive = !s.match.empty();
  std::vector<std::vector<char>> hits;
  std::vector<char> row;
  if (kind == MatchKind::Number) {
    const auto ranges = NumberRanges(field, text);
    const auto* f = static_cast<const FieldImpl*>(&field);
    if (!d.Order().empty() && d.Order().front().column == f->Column()) {
      // Ordered by the number itself: range after range in the order's direction, the first
      // one holding a row holds the first match.
      std::vector<std::pair<qint64, qint64>> inOrder = ranges;
      if (d.Order().front().descending) std::reverse(inOrder.begin(), inOrder.end());
      for (const auto& range : inOrder) {
        const shape::Condition c = RangeCondition(field, {range});
        if (d.FindBeyond(c.sql, c.params, from, true, row, inclusive)) {
          hits.push_back(row);
          break;
        }
      }
    } else {
      const shape::Condition c = RangeCondition(field, ranges);
      if (d.FindBeyond(c.sql, c.params, from, true, row, inclusive)) hits.push_back(row);
    }
  } else {
    // A spelling no row has is left out first: looking for it in an order its index does not
    // serve would walk every row.
    for (const shape::Condition& exact : ExactConditions(field, text))
      if (d.AnyRowMeets(exact.sql, exact.params) &&
          d.FindBeyond(exact.sql, exact.params, from, true, row, inclusive))
        hits.push_back(row);
  }
  s.match = Earliest(d, std::move(hits));
  if (!s.match.empty()) {
    MoveToRow(*this, d, s.match);
    s.found = true;
  }
  s.generation = d.generations.Result();
  if (kind == MatchKind::Number) return;  // the ranges are the whole answer
  s.done = false;  // the insensitive comparison may still find a row before that one
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return StartFind(progress, fieldName, text);
}

bool Dataset::FindStep(FindProgress& progress, int slice) try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Buscando"));
  DatasetCore& d = *core_;
  FindProgress::State& s = *progress.state_;
  if (s.done) return true;
  if (!Active() || s.generation != d.generations.Result()) {
    // The rows were read anew: what the search knew no longer holds.
    s.done = true;
    s.found = false;
    return true;
  }
  if (s.walks) {
    if (WalkFolded(*this, d, FieldByName(s.field), s, std::max(1, slice / kRowsPerProbe)))
      return true;
    if (s.walks) return false;
    // Compared row by row from here on.
  }
  std::vector<char> hit;
  std::vector<char> last;
  const char* after = s.scanned.empty() ? nullptr : s.scanned.data();
  bool found = false;
  if (slice > 0 && !d.OrderWalksIndex() && d.SliceKey() >= 0) {
    // The engine sorts any read of this order: the table a slice of keys at a time instead,
    // each slice's first match before the best one so far.
    QVariant lastKey;
    const char* before = !s.best.empty()    ? s.best.data()
                         : !s.match.empty() ? s.match.data()
                                            : nullptr;
    if (d.FirstInKeySlice(s.insensitive.sql, s.insensitive.params, after, before, s.sliceFrom,
                          slice, hit, lastKey))
      s.best = std::move(hit);
    if (lastKey.isValid()) {
      s.sliceFrom = lastKey;
      return false;
    }
    hit = std::move(s.best);
    found = !hit.empty();
  } else if (slice <= 0 || !d.OrderWalksIndex()) {
    // The engine sorts the rows for any read of this order: one read, not one per slice.
    found = d.FindBeyond(s.insensitive.sql, s.insensitive.params, after, true, hit);
  } else {
    found = d.ScanSlice(s.insensitive.sql, s.insensitive.params, after, slice, hit, last);
    if (!found && !last.empty()) {
      s.scanned = std::move(last);
      return false;
    }
  }
  s.done = true;
  if (found && (s.match.empty() || !SameRow(d, hit.data(), s.match.data()))) {
    s.match = std::move(hit);
    MoveToRow(*this, d, s.match);
    s.generation = d.generations.Result();
    s.found = true;
  }
  return true;
} catch (const DatabaseError&) {
  FindProgress::State& s = *progress.state_;
  const bool wasCurrent = s.generation == core_->generations.Result();
  const RetryAfterLoss retry(*this);
  // Connected anew, the same rows were read again: the search goes on where it stood.
  if (wasCurrent) s.generation = core_->generations.Result();
  return FindStep(progress, slice);
}

bool Dataset::FindFirst(const QString& fieldName, const QString& text) try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Buscando"));
  FindProgress progress;
  StartFind(progress, fieldName, text);
  while (!FindStep(progress, kFindSlice)) {
  }
  return progress.Found();
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return FindFirst(fieldName, text);
}

bool Dataset::FindNext(const QString& fieldName, const QString& text, bool forward) try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Buscando"));
  DatasetCore& d = *core_;
  d.CheckActive();
  Field& field = FieldByName(fieldName);
  if (field.IsBlob()) return false;
  d.Settle();
  d.BringBackCurrent();
  const QString wanted = shape::Folded(text);
  const MatchKind kind = KindOf(field);
  // Past the rows held, in a keyed order, the database says which row is the next one.
  auto askDatabase = [&] {
    const shape::Condition condition =
        shape::StartsWith(field.FieldName(), kind == MatchKind::Text, text, field.Size());
    return MoveToFound(*this, d, condition, d.RecordBuffer(), forward);
  };
  int hit = -1;
  if (!forward) {
    hit = Scan(*this, field, wanted, d.Current() - 1, -1, -1);
    while (hit < 0 && d.Keyed() && !d.position.AtStart() && d.RecordBuffer()) {
      if (kind == MatchKind::Text && WalksFolded(d, field, wanted)) {
        const std::vector<char> limit(d.RecordBuffer(), d.RecordBuffer() + d.Layout().length);
        if (const std::optional<bool> found =
                FindBackUpTheWalk(*this, d, field, text, limit.data()))
          return *found;
        const shape::Condition condition =
            shape::StartsWith(field.FieldName(), true, text, field.Size());
        return MoveToFound(*this, d, condition, limit.data(), false);
      }
      if (kind != MatchKind::Other) return askDatabase();
      const int got = d.FetchBefore(kSearchBatch, true);
      if (got == 0) break;
      hit = Scan(*this, field, wanted, got - 1, -1, -1);
    }
  } else {
    // Onwards through the rows not fetched yet, a batch at a time.
    for (int from = d.Current() + 1;; from = d.RowCount()) {
      hit = Scan(*this, field, wanted, from, d.RowCount(), 1);
      if (hit >= 0 || !d.ahead.IsOpen()) break;
      if (d.Keyed() && kind == MatchKind::Text && d.RecordBuffer() &&
          WalksFolded(d, field, wanted)) {
        // The held rows are no match; nor, unless it is one, the next: the walk goes on from
        // it, over its value's ties.
        if (d.FetchRows(1, true) == 0) break;
        if (Scan(*this, field, wanted, d.RowCount() - 1, d.RowCount(), 1) >= 0) {
          hit = d.RowCount() - 1;
          break;
        }
        const char* last = d.RowBuffer(d.RowCount() - 1);
        const std::vector<char> limit(last, last + d.Layout().length);
        if (const std::optional<bool> found = FindOnUpTheWalk(*this, d, field, text, limit.data()))
          return *found;
        const shape::Condition condition =
            shape::StartsWith(field.FieldName(), true, text, field.Size());
        return MoveToFound(*this, d, condition, limit.data(), true);
      }
      if (d.Keyed() && kind == MatchKind::Text && d.RecordBuffer() &&
          WalksFoldedDown(d, field, wanted)) {
        // The held rows from the current one on are no match: the walk goes on past the last.
        const char* last = d.RowBuffer(d.RowCount() - 1);
        const std::vector<char> limit(last, last + d.Layout().length);
        if (const std::optional<bool> found = FirstDownTheWalk(*this, d, field, text, limit.data()))
          return *found;
      }
      if (d.Keyed() && kind != MatchKind::Other && d.RecordBuffer()) return askDatabase();
      d.FetchRows(kSearchBatch, true);
    }
  }
  if (hit < 0) return false;
  MoveTo(hit);
  return true;
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return FindNext(fieldName, text, forward);
}
