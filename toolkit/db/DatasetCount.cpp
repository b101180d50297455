// Counting a dataset's rows, at once or a slice at a time between events, asked of the
// database with parameters only.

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
};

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

// A finished count of the rows before the held ones, kept while its first row is still row 0.
void KeepRowsBefore(DatasetCore& d, const CountState& progress) {
  if (!progress.beforeWindow || d.position.AtStart() || progress.anchor.empty()) return;
  const char* row = d.FirstHeldRow();
  if (!row) return;
  for (const OrderColumn& c : d.Order())
    if (!fb::SameValue(d.Layout().columns[static_cast<size_t>(c.column)], row,
                       progress.anchor.data()))
      return;
  d.position.BeforeWindowCounted(progress.rows);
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
bool CountKeyRange(DatasetCore& d, const SeekCondition* part, CountState& progress, int slice) {
  const QString key = SliceKeyName(d);
  const qint64 highest = d.SliceKeyHighest();
  if (!progress.lastKey.isValid() || progress.step == 0) {
    // The first key of the part, or the next one after a range without rows.
    const bool first = !progress.lastKey.isValid();
    const DatasetCore::SliceCount next =
        d.CountSlice(nullptr, {}, first ? QString() : key + " > ?",
                     first ? std::vector<QVariant>{} : std::vector<QVariant>{progress.lastKey}, 1);
    if (next.read == 0) return true;
    progress.from = next.last.toLongLong();
    if (progress.step == 0) progress.step = slice;
  }
  const qint64 to =
      progress.step - 1 > highest - progress.from ? highest : progress.from + progress.step - 1;
  const DatasetCore::SliceCount c =
      d.CountSlice(part, progress.anchor, key + " >= ? and " + key + " <= ?",
                   {QVariant(progress.from), QVariant(to)}, 0);
  progress.rows += c.passed;
  if (to == highest) return true;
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

bool Dataset::CountStep(CountProgress& counting, int slice) try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Contando los registros"));
  DatasetCore& d = *core_;
  d.CheckActive();
  CountState& progress = *counting.state_;
  if (progress.done) return true;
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
    const bool partDone = d.SliceKeyHighest() != 0 ? CountKeyRange(d, part, progress, slice)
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
  return CountStep(counting, slice);
}
