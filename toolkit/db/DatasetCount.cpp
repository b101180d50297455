// Counting a dataset's rows, at once or a slice at a time between events, asked of the
// database with parameters only.

#include <QElapsedTimer>
#include <limits>
#include <map>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/DatasetAction_p.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/MessageLayout_p.h"

// Where a count stands between its steps: the rows counted so far and where the next slice
// starts.
struct Dataset::CountProgress::State {
  bool beforeWindow = false;  // the rows before row 0 rather than all
  // The rows before row 0 and, when the current row was let go and its place carried over a
  // re-read, then the rows before it: each is counted from its anchor in turn.
  std::vector<char> windowAnchor;   // row 0 when the count began; empty: at the start
  std::vector<char> currentAnchor;  // the current row; empty: not counted
  bool onCurrent = false;           // counting the rows before the current row now
  qint64 windowRows = 0;
  bool windowStale = false;
  qint64 rows = 0;
  bool done = false;
  bool started = false;
  QVariant lastKey;
  qint64 from = 0;  // integer keys: the next range's first value and its width
  qint64 step = 0;
  std::vector<char> anchor;  // the row whose rows before it are being counted
  size_t part = 0;
  // The rows before the held ones in the key's order: the key's value of the first held row,
  // the last value of the key to count, and whether the count began at a stale place.
  bool keyOrder = false;
  qint64 anchorKey = 0;
  bool fromStale = false;
  qint64 startedAt = -1;  // on the marks' clock, when they were first passed in
};

// Rows passing the filter before a value of the key, each place either counted since the last
// change of other users or stale.
struct Dataset::CountMarks::State {
  quint64 shape = 0;  // the order and filter the places belong to
  bool shapeKnown = false;
  struct Place {
    qint64 rows;
    bool stale;
    qint64 at;  // when the count that marked it began
  };
  std::map<qint64, Place> places;
  QElapsedTimer clock;
  qint64 staleBefore = 0;  // a count begun before this time marks stale places
  qint64 Now() const { return clock.elapsed() + 1; }
};

Dataset::CountMarks::CountMarks() : state_(std::make_unique<State>()) {
  state_->clock.start();
}
Dataset::CountMarks::~CountMarks() = default;
Dataset::CountMarks::CountMarks(CountMarks&&) noexcept = default;
Dataset::CountMarks& Dataset::CountMarks::operator=(CountMarks&&) noexcept = default;

void Dataset::CountMarks::Clear() {
  state_->places.clear();
}

void Dataset::CountMarks::Stale(qint64 olderThanMs) {
  State& s = *state_;
  s.staleBefore = qMax(s.staleBefore, s.Now() + 1 - olderThanMs);
  for (auto& place : s.places)
    if (place.second.at < s.staleBefore) place.second.stale = true;
}

void Dataset::CountMarks::DropStale() {
  std::erase_if(state_->places, [](const auto& place) { return place.second.stale; });
}

bool Dataset::CountMarks::Empty() const {
  return state_->places.empty();
}

int Dataset::CountMarks::Size() const {
  return static_cast<int>(state_->places.size());
}

Dataset::CountProgress::CountProgress(bool beforeWindow) : state_(std::make_unique<State>()) {
  state_->beforeWindow = beforeWindow;
}

Dataset::CountProgress::~CountProgress() = default;
Dataset::CountProgress::CountProgress(CountProgress&&) noexcept = default;
Dataset::CountProgress& Dataset::CountProgress::operator=(CountProgress&&) noexcept = default;

bool Dataset::CountProgress::BeforeWindow() const {
  return state_->beforeWindow;
}

bool Dataset::CountProgress::Started() const {
  return state_->started;
}

bool Dataset::CountProgress::Done() const {
  return state_->done;
}

qint64 Dataset::CountProgress::Rows() const {
  return state_->rows;
}

namespace {

using CountState = Dataset::CountProgress::State;

using MarksState = Dataset::CountMarks::State;

// The same row of the order: the same values in every column of it.
bool SameInOrder(const DatasetCore& d, const char* a, const char* b) {
  for (const OrderColumn& c : d.Order())
    if (!fb::SameValue(d.Layout().columns[static_cast<size_t>(c.column)], a, b)) return false;
  return true;
}

// A finished count of the rows before the held ones, kept while its first row is still row 0;
// then that of the rows before the current row, kept while it is still the one let go.
void KeepRowsBefore(DatasetCore& d, const CountState& progress) {
  if (!progress.beforeWindow) return;
  if (progress.windowAnchor.empty()) {
    if (!d.position.AtStart()) return;
  } else {
    const char* row = d.FirstHeldRow();
    if (d.position.AtStart() || !row || !SameInOrder(d, row, progress.windowAnchor.data())) return;
    if (progress.windowStale)
      d.position.BeforeWindowCarried(progress.windowRows);
    else
      d.position.BeforeWindowCounted(progress.windowRows);
  }
  if (progress.currentAnchor.empty() || !d.position.CurrentLetGo() ||
      !SameInOrder(d, d.letGoRow.data(), progress.currentAnchor.data()))
    return;
  d.position.CurrentCounted(progress.rows, progress.windowStale || progress.fromStale);
}

// Rows before a value of the key are known there from now on.
void Mark(MarksState* marks, qint64 key, const CountState& progress) {
  if (!marks) return;
  const bool stale =
      progress.fromStale || progress.startedAt < 0 || progress.startedAt < marks->staleBefore;
  marks->places[key] = {progress.rows, stale, progress.startedAt};
}

// The dataset is in the order of its integer key alone, rising: the rows before a row are
// those with a smaller key.
bool InKeyOrder(const DatasetCore& d) {
  return d.SliceKeyHighest() != 0 && d.Order().size() == 1 && !d.Order().front().descending &&
         d.Order().front().column == d.SliceKey();
}

QString SliceKeyName(const DatasetCore& d) {
  return QuotedName(d.Layout().columns[static_cast<size_t>(d.SliceKey())].name);
}

// The next `slice` rows in key order after the last key counted; true when they were the last.
bool CountKeyRows(DatasetCore& d, const SeekCondition* part, CountState& progress, int slice) {
  const bool first = !progress.lastKey.isValid();
  const DatasetCore::SliceCount c = d.CountSlice(
      part, progress.anchor, first ? QString() : SliceKeyName(d) + " > ?",
      first ? std::vector<QVariant>{} : std::vector<QVariant>{progress.lastKey}, slice);
  progress.rows += c.passed;
  progress.lastKey = c.last;
  return c.read < slice;
}

// The rows of an integer key from `from` to `from + step - 1`: a range the engine counts in
// record order, faster than the same rows in key order. The step follows the keys' density
// so that a range holds about `slice` rows; past a range without rows, the next key is looked
// up. True when the key's last value is counted.
// The count of the rows before the held ones in the key's order stops at the first held row's
// key, and the places where its ranges begin are marked; so are those of a count of all rows.
bool CountKeyRange(DatasetCore& d, const SeekCondition* part, CountState& progress, int slice,
                   MarksState* marks) {
  const QString key = SliceKeyName(d);
  const qint64 highest = progress.keyOrder ? progress.anchorKey - 1 : d.SliceKeyHighest();
  // Only where every row of a range passes the part are the rows before its beginning known.
  if (progress.beforeWindow && !progress.keyOrder) marks = nullptr;
  if (!progress.lastKey.isValid() || progress.step == 0) {
    // The first key of the part, or the next one after a range without rows.
    const bool first = !progress.lastKey.isValid();
    const DatasetCore::SliceCount next =
        d.CountSlice(nullptr, {}, first ? QString() : key + " > ?",
                     first ? std::vector<QVariant>{} : std::vector<QVariant>{progress.lastKey}, 1);
    if (next.read == 0) return true;
    progress.from = next.last.toLongLong();
    if (progress.from > highest) {
      if (progress.keyOrder) Mark(marks, progress.anchorKey, progress);
      return true;
    }
    if (progress.step == 0) progress.step = slice;
  }
  Mark(marks, progress.from, progress);
  const qint64 to =
      progress.step - 1 > highest - progress.from ? highest : progress.from + progress.step - 1;
  const DatasetCore::SliceCount c =
      d.CountSlice(part, progress.anchor, key + " >= ? and " + key + " <= ?",
                   {QVariant(progress.from), QVariant(to)}, 0);
  progress.rows += c.passed;
  if (to == highest) {
    if (to < std::numeric_limits<qint64>::max()) Mark(marks, to + 1, progress);
    return true;
  }
  progress.lastKey = QVariant(to);
  progress.from = to + 1;
  // Fit the next step to what this one held; none: look the next key up instead.
  if (c.read == 0) {
    progress.step = 0;
  } else {
    // Grown at most twofold, so that a sparse stretch of keys before a dense one does not
    // make one range take most of the table.
    const double fitted = double(progress.step) * slice / double(c.read);
    progress.step = qint64(qBound(1.0, fitted, qMin(2.0 * double(progress.step), 1e18)));
  }
  return false;
}

}  // namespace

qint64 Dataset::CountRows() try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Contando los registros"));
  DatasetCore& d = *core_;
  d.CheckActive();
  Firebird::ITransaction* handle = d.TransactionHandle();
  fb::Prepared count(d.Attachment(), handle,
                     shape::Wrap(d.shape.base, d.shape, QStringLiteral("count(*)"), {}, false));
  d.BindSelectParams(count);
  std::vector<char> row(count.Output().length);
  if (!count.Execute(handle, row.data())) return 0;
  return fb::Decode(count.Output().columns.at(0), row.data()).toLongLong();
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return CountRows();
}

namespace {

// The count of the rows before a row in the key's order begins at the nearest marked place at
// or before it: true when that place is the row itself.
bool StartAtMark(CountState& progress, const MarksState& marks, int slice) {
  auto after = marks.places.upper_bound(progress.anchorKey);
  if (after == marks.places.begin()) return false;
  const auto& [key, place] = *std::prev(after);
  progress.rows = place.rows;
  progress.fromStale = place.stale;
  if (key == progress.anchorKey) return true;
  progress.from = key;
  progress.step = slice;
  progress.lastKey = QVariant(key);
  return false;
}

// Begins the count of the rows before `row`: true when it is done at once (a marked place is
// the row itself).
bool BeginBefore(DatasetCore& d, CountState& progress, const std::vector<char>& row,
                 const MarksState* places, int slice) {
  progress.anchor = row;
  progress.rows = 0;
  progress.part = 0;
  progress.lastKey = QVariant();
  progress.from = 0;
  progress.step = 0;
  progress.fromStale = false;
  progress.keyOrder = false;
  const QVariant key =
      InKeyOrder(d) ? fb::Decode(d.Layout().columns[static_cast<size_t>(d.SliceKey())], row.data())
                    : QVariant();
  if (key.isNull()) return false;
  progress.keyOrder = true;
  progress.anchorKey = key.toLongLong();
  return places && StartAtMark(progress, *places, slice);
}

// The rows to count before the first anchor; true when there is nothing to count.
bool BeginAnchors(DatasetCore& d, CountState& progress, const MarksState* places, int slice) {
  if (!progress.beforeWindow) return false;
  // Read anew away from the current row, the rows between them may have changed.
  if (d.position.PlaceCarried()) progress.currentAnchor = d.letGoRow;
  const char* row = d.FirstHeldRow();
  if (!d.position.AtStart()) {
    if (!row) return true;
    progress.windowAnchor.assign(row, row + d.Layout().length);
  }
  if (!progress.windowAnchor.empty())
    return BeginBefore(d, progress, progress.windowAnchor, places, slice);
  if (progress.currentAnchor.empty()) return true;
  progress.onCurrent = true;
  return BeginBefore(d, progress, progress.currentAnchor, places, slice);
}

// The count from one anchor is over: true when it was the last, else the next one begins.
bool NextAnchor(DatasetCore& d, CountState& progress, const MarksState* places, int slice) {
  if (progress.onCurrent || progress.currentAnchor.empty()) return true;
  progress.windowRows = progress.rows;
  progress.windowStale = progress.fromStale;
  progress.onCurrent = true;
  return BeginBefore(d, progress, progress.currentAnchor, places, slice);
}

void FinishCount(DatasetCore& d, CountState& progress) {
  if (!progress.onCurrent) {
    progress.windowRows = progress.rows;
    progress.windowStale = progress.fromStale;
  }
  KeepRowsBefore(d, progress);
  if (progress.beforeWindow) progress.rows = progress.windowRows;
  progress.done = true;
}

}  // namespace

bool Dataset::CountStep(CountProgress& counting, int slice, CountMarks* marks) try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Contando los registros"));
  DatasetCore& d = *core_;
  d.CheckActive();
  CountState& progress = *counting.state_;
  if (progress.done) return true;
  MarksState* places = marks ? marks->state_.get() : nullptr;
  if (places && (!places->shapeKnown || places->shape != ShapeGeneration())) {
    places->places.clear();
    places->shape = ShapeGeneration();
    places->shapeKnown = true;
  }
  if (d.SliceKey() < 0 || slice <= 0 || d.SliceKeyHighest() == 0) places = nullptr;
  if (places && !progress.started) progress.startedAt = places->Now();
  if (!progress.started) {
    progress.started = true;
    progress.rows = 0;
    if (BeginAnchors(d, progress, places, slice) && NextAnchor(d, progress, places, slice)) {
      FinishCount(d, progress);
      return true;
    }
  }
  if (d.SliceKey() < 0 || slice <= 0) {
    // No key to slice by: counted at once.
    if (!progress.beforeWindow)
      progress.rows = CountRows();
    else
      do progress.rows = d.CountBefore(progress.anchor.data());
      while (!NextAnchor(d, progress, places, slice));
    FinishCount(d, progress);
    return true;
  }
  std::vector<SeekCondition> parts;
  if (progress.beforeWindow)
    parts = RowsBeyond(d.Order(), d.Layout(), progress.anchor.data(), false, false);
  const size_t partCount = progress.beforeWindow ? parts.size() : 1;
  if (progress.part < partCount) {
    const SeekCondition* part = progress.beforeWindow ? &parts[progress.part] : nullptr;
    const bool partDone = d.SliceKeyHighest() != 0 ? CountKeyRange(d, part, progress, slice, places)
                                                   : CountKeyRows(d, part, progress, slice);
    if (partDone) {
      ++progress.part;
      progress.lastKey = QVariant();
      progress.step = 0;
    }
  }
  if (progress.part < partCount || !NextAnchor(d, progress, places, slice)) return false;
  FinishCount(d, progress);
  return true;
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return CountStep(counting, slice, marks);
}

qint64 DatasetCore::CountBefore(const char* row) {
  qint64 total = 0;
  for (const SeekCondition& part : RowsBeyond(Order(), Layout(), row, false, false)) {
    Firebird::ITransaction* handle = TransactionHandle();
    fb::Prepared count(Attachment(), handle,
                       QStringLiteral("select count(*) from (\n") +
                           KeyedSelect(part.sql, QString()) + QStringLiteral("\n) counted"));
    BindSeek(count, &part, row);
    std::vector<char> out(count.Output().length);
    if (count.Execute(handle, out.data()))
      total += fb::Decode(count.Output().columns.at(0), out.data()).toLongLong();
  }
  return total;
}
