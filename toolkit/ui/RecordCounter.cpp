#include "toolkit/ui/RecordCounter.h"

#include <QTimer>

#include "toolkit/ui/DataSource.h"
#include "toolkit/ui/ErrorDisplay.h"

class RecordCounter::Link final : public DataLink {
 public:
  explicit Link(RecordCounter& counter) : counter_(counter) {}
  void OnDataEvent(const DataEventArgs& args) override {
    switch (args.event) {
      case DataEvent::ActiveChange:
      case DataEvent::DataSetChange:
        counter_.counted_ = -1;
        counter_.Follow(true);
        break;
      case DataEvent::RowInserted:
        if (counter_.counted_ >= 0) ++counter_.counted_;
        counter_.Follow(false);
        break;
      case DataEvent::RowRemoved:
        if (counter_.counted_ > 0) --counter_.counted_;
        counter_.Follow(false);
        break;
      case DataEvent::Scroll:
      case DataEvent::RowsFetched:
      case DataEvent::StateChange:
        counter_.Follow(false);
        break;
      default:
        break;
    }
  }

 private:
  RecordCounter& counter_;
};

RecordCounter::RecordCounter(QWidget* parent)
    : QLabel(parent), link_(std::make_unique<Link>(*this)) {
  setObjectName(QStringLiteral("labRegistro"));
  setMargin(2);
}

RecordCounter::~RecordCounter() = default;

void RecordCounter::SetDataSource(DataSource* source) {
  link_->SetDataSource(source);
  counted_ = -1;
  Follow(true);
}

QString RecordCounter::CurrentText() {
  setText(Compose(true));
  return text();
}

void RecordCounter::Follow(bool) {
  setText(Compose(false));
}

QString RecordCounter::Compose(bool countNow) {
  Dataset* dataset = link_->DataSet();
  if (!dataset || !dataset->Active()) return QString();
  // After a jump far from the start, the rows before the held ones are counted too.
  const qint64 before = dataset->RowsBeforeWindow(countNow);
  QString total;
  if (!dataset->CanFetchMore() && before == 0) {
    total = QString::number(dataset->RowCount());
  } else {
    if (counted_ < 0 && countNow) counted_ = dataset->CountRows();
    if (counted_ >= 0)
      total =
          QString::number(qMax<qint64>(counted_, qMax<qint64>(before, 0) + dataset->RowCount()));
  }
  if (total.isEmpty() || before < 0) CountLater();
  const QString unknown = QStringLiteral("…");
  QString text =
      dataset->IsEmpty()
          ? QStringLiteral("Sin registros")
          : QStringLiteral("Registro %1 de %2")
                .arg(before < 0 ? unknown : QString::number(before + dataset->RecNo() + 1))
                .arg(total.isEmpty() ? unknown : total);
  if (dataset->Filtered())
    text += QStringLiteral("  (filtrado: %1 empieza por \"%2\")")
                .arg(dataset->FilterField(), dataset->FilterText());
  return text;
}

void RecordCounter::CountLater() {
  if (countPending_) return;
  countPending_ = true;
  // After the first screen is painted: a count of a big table reads all of it.
  QTimer::singleShot(0, this, [this] {
    countPending_ = false;
    RunGuarded([this] {
      Dataset* dataset = link_->DataSet();
      if (dataset && dataset->Active()) setText(Compose(true));
    });
  });
}
