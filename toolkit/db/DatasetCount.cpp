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
  qint64 rows = 0;
  bool done = false;
  bool started = false;
  QVariant lastKey;
  qint64 from = 0;  // integer keys: the next range's first value and its width
  qint64 step = 0;
  std::vector<char> anchor;  // the first held row when the count began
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

// A finished count of the rows before the held ones, kept while its first row is still row 0.
void KeepRowsBefore(DatasetCore& d, const CountState& progress) {
  if (!progress.beforeWindow || d.position.AtStart() || progress.anchor.empty()) return;
  const char* row = d.FirstHeldRow();
  if (!row) return;
  for (const OrderColumn& c : d.Order())
    if (!fb::SameValue(d.Layout().columns[static_cast<size_t>(c.column)], row,
                       progress.anchor.data()))
      return;
  if (progress.fromStale)
    d.position.BeforeWindowCarried(progress.rows);
  else
    d.position.BeforeWindowCounted(progress.rows);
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

// The count of the rows before the held ones in the key's order begins at the nearest marked
// place at or before the first held row: true when that place is the row itself.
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
    if (progress.beforeWindow) {
      if (d.position.AtStart()) {
        progress.done = true;
        return true;
      }
      const char* row = d.FirstHeldRow();
      if (!row) {
        progress.done = true;
        return true;
      }
      progress.anchor.assign(row, row + d.Layout().length);
      const QVariant key =
          InKeyOrder(d) ? fb::Decode(d.Layout().columns[static_cast<size_t>(d.SliceKey())], row)
                        : QVariant();
      if (!key.isNull()) {
        progress.keyOrder = true;
        progress.anchorKey = key.toLongLong();
        if (places && StartAtMark(progress, *places, slice)) {
          progress.done = true;
          KeepRowsBefore(d, progress);
          return true;
        }
      }
    }
  }
  if (d.SliceKey() < 0 || slice <= 0) {
    // No key to slice by: counted at once.
    progress.rows = progress.beforeWindow ? d.CountBeforeWindow() : CountRows();
    progress.done = true;
    KeepRowsBefore(d, progress);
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
  progress.done = progress.part >= partCount;
  if (progress.done) KeepRowsBefore(d, progress);
  return progress.done;
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return CountStep(counting, slice, marks);
}
