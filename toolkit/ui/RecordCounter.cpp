#include "toolkit/ui/RecordCounter.h"

#include <QTimer>

#include "toolkit/db/Database.h"

#include "toolkit/ui/DataSource.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

// Rows a count step reads: a few hundredths of a second.
constexpr int kCountSlice = 50000;
// A slow database (a busy server) gets smaller slices, down to this many rows, so that one slice
// stays near kSliceTargetMs and far from a stall the user would notice.
constexpr int kSmallestSlice = 2000;
constexpr qint64 kSliceTargetMs = 25;
// How soon a count waiting for the connection tries again.
constexpr int kBusyRetryMs = 100;

}  // namespace

class RecordCounter::Link final : public DataLink {
 public:
  explicit Link(RecordCounter& counter) : counter_(counter) {}
  void OnDataEvent(const DataEventArgs& args) override {
    switch (args.event) {
      case DataEvent::ActiveChange:
        // Opened anew (after a lost connection too): changes may have gone untold meanwhile.
        ++counter_.othersSerial_;
        counter_.marks_.Stale();
        [[fallthrough]];
      case DataEvent::DataSetChange:
        counter_.before_ = Dataset::CountProgress(true);
        counter_.failed_ = false;
        counter_.Follow();
        break;
      case DataEvent::RowInserted:
        if (counter_.counted_ >= 0) ++counter_.counted_;
        counter_.marks_.Clear();
        counter_.Follow();
        break;
      case DataEvent::RowRemoved:
        if (counter_.counted_ > 0) --counter_.counted_;
        counter_.marks_.Clear();
        counter_.Follow();
        break;
      case DataEvent::Scroll:
      case DataEvent::RowsFetched:
      case DataEvent::RowsLetGo:
      case DataEvent::StateChange:
        counter_.Follow();
        break;
      default:
        break;
    }
  }

 private:
  RecordCounter& counter_;
};

RecordCounter::RecordCounter(QWidget* parent)
    : QLabel(parent),
      link_(std::make_unique<Link>(*this)),
      stepper_(new QTimer(this)),
      slice_(kCountSlice) {
  setObjectName(QStringLiteral("labRegistro"));
  setMargin(2);
  stepper_->setInterval(0);
  connect(stepper_, &QTimer::timeout, this, [this] {
    // The connection is busy with a call of the user's: a later turn.
    Dataset* busy = link_->DataSet();
    if (busy && busy->GetDatabase() && busy->GetDatabase()->CallInFlight()) {
      stepper_->start(kBusyRetryMs);
      return;
    }
    stepper_->setInterval(0);
    if (!isVisible()) {  // counted again once shown
      stepper_->stop();
      return;
    }
    bool more = false;
    // A failed count is said once and not tried again until the rows are read anew.
    failed_ = !RunGuarded([&] {
      // A slice is short by design and mostly back before any wait begins; through the
      // runner all the same, so that a server that stops answering shows the box with
      // Cancelar instead of holding the window.
      Dataset* dataset = link_->DataSet();
      more = dataset && dataset->Active() && !CountStep(*dataset);
      setText(Compose());
    });
    if (!more || failed_) {
      stepper_->stop();
      if (!failed_) Follow();  // a shown total's recount waits for its turn
    } else if (stepper_->interval() != 0) {
      stepper_->start(0);  // deferred from inside the slice's own wait: the next one now
    }
  });
}

void RecordCounter::SetRecountPause(int ms) {
  recountPauseMs_ = ms;
  Follow();
}

void RecordCounter::SetChangesAnnounced(bool announced) {
  if (announced_ == announced) return;
  announced_ = announced;
  // What was counted before is not known to have been told of.
  OthersChanged();
}

void RecordCounter::OthersChanged() {
  ++othersSerial_;
  marks_.Stale();
  Follow();
}

bool RecordCounter::CountAhead() const {
  return stepper_->isActive();
}

bool RecordCounter::Counting() const {
  return stepper_->isActive() && stepper_->interval() == 0;
}

void RecordCounter::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  Follow();
}

RecordCounter::~RecordCounter() = default;

void RecordCounter::SetDataSource(DataSource* source) {
  link_->SetDataSource(source);
  Forget();
  Follow();
}

void RecordCounter::Forget() {
  counted_ = -1;
  marks_.Clear();
  beforeNoted_ = false;
  total_ = {};
  before_ = Dataset::CountProgress(true);
  failed_ = false;
}

QString RecordCounter::CurrentText() {
  Dataset* dataset = link_->DataSet();
  if (dataset && dataset->Active())
    while (!CountStep(*dataset)) {
    }
  stepper_->stop();
  setText(Compose());
  return text();
}

void RecordCounter::Follow() {
  setText(Compose());
  Dataset* dataset = link_->DataSet();
  if (dataset && dataset->Active()) {
    // Rows this program added or deleted through any dataset are news like another user's.
    if (Database* database = dataset->GetDatabase();
        database && database->RowsAddedOrRemoved() != seenAddedOrRemoved_) {
      seenAddedOrRemoved_ = database->RowsAddedOrRemoved();
      ++othersSerial_;
      marks_.Stale();
    }
    NoteRowsBefore(*dataset);
  }
  if (!dataset || !dataset->Active() || failed_ || !isVisible()) return;
  if (Pending(*dataset)) {
    if (!Counting()) stepper_->start(0);
  } else if (Unknown(*dataset)) {
    // Only a total on show, kept by the user's own inserts and deletes, is to be counted
    // again: later, in the background, not for every save.
    const int wait = qMax(1, RecountWait());
    if (!stepper_->isActive() || stepper_->remainingTime() > wait) stepper_->start(wait);
  }
}

qint64 RecordCounter::Pause() const {
  return qMax<qint64>(recountPauseMs_, 20 * lastCountMs_);
}

int RecordCounter::RecountWait() const {
  if (!sinceCount_.isValid()) return 0;
  return static_cast<int>(qMax<qint64>(0, Pause() - sinceCount_.elapsed()));
}

bool RecordCounter::TotalWanted(Dataset& dataset) const {
  const bool whole = !dataset.CanFetchMore() && dataset.RowsBeforeWindow(false) >= 0;
  if (whole || TotalKnown(dataset)) return false;
  if (!TotalShown(dataset)) return true;
  return !Trusted(countedSerial_) && RecountWait() == 0;
}

void RecordCounter::NoteRowsBefore(Dataset& dataset) {
  if (dataset.RowsBeforeWindow(false) < 0) {
    beforeNoted_ = false;
    return;
  }
  if (Carried(dataset) || (beforeNoted_ && beforeGeneration_ == dataset.ResultGeneration())) return;
  beforeNoted_ = true;
  beforeGeneration_ = dataset.ResultGeneration();
  beforeSerial_ = othersSerial_;
}

bool RecordCounter::Carried(Dataset& dataset) {
  return dataset.RowsBeforeWindowCarried() || dataset.CurrentPlaceCarried();
}

bool RecordCounter::RowsBeforeTrusted() const {
  // Carried over the re-read of a save: right as long as nobody else changed the rows since
  // they were known.
  return beforeNoted_ && Trusted(beforeSerial_);
}

bool RecordCounter::Pending(Dataset& dataset) const {
  return TotalWanted(dataset) || RowsBefore(dataset) < 0 || RowsBeforeDue(dataset);
}

bool RecordCounter::RowsBeforeDue(Dataset& dataset) const {
  // Carried over a re-read, as after every save: counted again later, like a shown total.
  return Carried(dataset) && !RowsBeforeTrusted() && RecountWait() == 0;
}

qint64 RecordCounter::RowsBefore(Dataset& dataset) const {
  const qint64 before = dataset.RowsBeforeWindow(false);
  if (before >= 0 || dataset.CanFetchMore() || !TotalShown(dataset)) return before;
  return qMax<qint64>(0, counted_ - dataset.RowCount());
}

bool RecordCounter::TotalKnown(Dataset& dataset) const {
  // A change told since the count began makes it one to show while it is counted again.
  return counted_ >= 0 && countedGeneration_ == dataset.ResultGeneration() &&
         (!announced_ || Trusted(countedSerial_));
}

bool RecordCounter::TotalShown(Dataset& dataset) const {
  // A total counted before the same rows were read again stays on show while they are
  // counted anew: it differs only by what other users did meanwhile.
  return counted_ >= 0 && (countedGeneration_ == dataset.ResultGeneration() ||
                           countedShape_ == dataset.ShapeGeneration());
}

bool RecordCounter::Unknown(Dataset& dataset) const {
  const bool whole = !dataset.CanFetchMore() && dataset.RowsBeforeWindow(false) >= 0;
  const bool totalSettled =
      whole || TotalKnown(dataset) || (TotalShown(dataset) && Trusted(countedSerial_));
  return !totalSettled || RowsBefore(dataset) < 0 || (Carried(dataset) && !RowsBeforeTrusted());
}

bool RecordCounter::CountStep(Dataset& dataset) {
  if (!Pending(dataset)) return true;
  if (TotalWanted(dataset)) {
    // The total first: the rows before the held ones may follow from it.
    if (total_.Started() && totalGeneration_ != dataset.ResultGeneration()) total_ = {};
    if (!total_.Started()) {
      totalGeneration_ = dataset.ResultGeneration();
      totalStartSerial_ = othersSerial_;
      countingMs_ = 0;
      AgeMarks();
    }
    QElapsedTimer slice;
    slice.start();
    const bool done = dataset.CountStep(total_, slice_, &marks_);
    countingMs_ += slice.elapsed();
    FitSlice(slice.elapsed());
    if (done) {
      counted_ = total_.Rows();
      countedGeneration_ = totalGeneration_;
      countedShape_ = dataset.ShapeGeneration();
      countedSerial_ = totalStartSerial_;
      total_ = {};
      lastCountMs_ = countingMs_;
      sinceCount_.start();
    }
    return !Pending(dataset);
  }
  if (!before_.Started()) {
    beforeCountingMs_ = 0;
    beforeStartSerial_ = othersSerial_;
    AgeMarks();
    // Counted again because it may be out of date: only from places counted since.
    if (Carried(dataset)) marks_.DropStale();
  }
  QElapsedTimer slice;
  slice.start();
  const bool done = dataset.CountStep(before_, slice_, &marks_);
  beforeCountingMs_ += slice.elapsed();
  FitSlice(slice.elapsed());
  if (done) {
    before_ = Dataset::CountProgress(true);
    // Counted from a place that may be out of date: carried, to be counted again later.
    beforeNoted_ = dataset.RowsBeforeWindow(false) >= 0 && !Carried(dataset);
    beforeGeneration_ = dataset.ResultGeneration();
    beforeSerial_ = beforeStartSerial_;
    // A count of either kind starts the pause before the next.
    lastCountMs_ = qMax(lastCountMs_, beforeCountingMs_);
    sinceCount_.start();
  }
  return !Pending(dataset);
}

void RecordCounter::AgeMarks() {
  // Unless told of every change, a place counted longer ago than the pause may be out of date.
  if (!announced_) marks_.Stale(Pause());
}

void RecordCounter::FitSlice(qint64 ms) {
  if (ms > 2 * kSliceTargetMs)
    slice_ = qMax(kSmallestSlice, slice_ / 2);
  else if (ms < kSliceTargetMs / 2)
    slice_ = qMin(kCountSlice, slice_ * 2);
}

QString RecordCounter::Compose() {
  Dataset* dataset = link_->DataSet();
  if (!dataset || !dataset->Active()) return QString();
  const qint64 before = RowsBefore(*dataset);
  // The rows up to the end are held, and those before them known: the total needs no count.
  const bool whole = !dataset->CanFetchMore() && dataset->RowsBeforeWindow(false) >= 0;
  QString total;
  if (whole)
    total = QString::number(dataset->RowsBeforeWindow(false) + dataset->RowCount());
  else if (TotalShown(*dataset))
    total = QString::number(qMax<qint64>(counted_, qMax<qint64>(before, 0) + dataset->RowCount()));
  const QString unknown = QStringLiteral("…");
  QString text =
      dataset->IsEmpty()
          ? QStringLiteral("Sin registros")
          : QStringLiteral("Registro %1 de %2")
                .arg(before < 0 ? unknown : QString::number(before + dataset->CurrentPlace() + 1))
                .arg(total.isEmpty() ? unknown : total);
  if (dataset->Filtered())
    text += QStringLiteral("  (filtrado: %1 empieza por \"%2\")")
                .arg(dataset->FilterField(), dataset->FilterText());
  return text;
}
