#include "modules/BrowserLiveUpdates.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QWidget>

#include "data/ChangeEvents.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatabaseEvents.h"
#include "toolkit/ui/DBGrid.h"
#include "toolkit/ui/DataSource.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

// Rows compared beyond those on screen, for rows that others' changes pushed into view.
constexpr int kMarginRows = 50;
// While a dialog is open the re-read waits: the dataset may be in the middle of a question.
constexpr int kRetryMilliseconds = 200;

const char* const kNoteLabel = "BarraEstadoAvisos";

// What a row shows, to tell whether it is a row seen before.
QString RowText(const DatasetTableModel& model, int row) {
  QString text;
  for (int column = 0; column < model.columnCount(); ++column) {
    text += model.data(model.index(row, column)).toString();
    text += QChar(0x1F);
  }
  return text;
}

// A subtle tint of the palette's selection colour over the cells' own.
QColor MarkColour(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base);
  const QColor accent = palette.color(QPalette::Highlight);
  const auto mix = [](double a, double b) { return a * 0.75 + b * 0.25; };
  return QColor::fromRgbF(float(mix(base.redF(), accent.redF())),
                          float(mix(base.greenF(), accent.greenF())),
                          float(mix(base.blueF(), accent.blueF())));
}

}  // namespace

QString BrowserLiveUpdates::NoteFor(int changes) {
  if (changes <= 0) return {};
  return changes == 1
             ? QStringLiteral("Otro usuario ha cambiado 1 registro desde la última vez que miró")
             : QStringLiteral(
                   "Otros usuarios han cambiado %1 registros desde la última vez que "
                   "miró")
                   .arg(changes);
}

BrowserLiveUpdates::BrowserLiveUpdates(QWidget* browser, DBGrid* grid, DataSource* source)
    : QObject(browser), browser_(browser), grid_(grid), source_(source) {
  Dataset* dataset = source->DataSet();
  if (!dataset || !dataset->GetDatabase() || !dataset->GetTransaction()) return;
  const QString table = WrittenTable(*dataset);
  if (table.isEmpty()) return;
  try {
    if (!TableAnnouncesChanges(*dataset->GetDatabase(), *dataset->GetTransaction(), table)) return;
  } catch (const DatabaseError&) {
    return;  // a database that cannot say works as one without the triggers
  }
  eventName_ = ChangeEventName(table);
  events_ = DatabaseEvents::Of(dataset->GetDatabase());
  connect(events_, &DatabaseEvents::Posted, this, &BrowserLiveUpdates::Posted);
  connect(events_, &DatabaseEvents::EventsUnavailable, this,
          [this](const QString& message) { ShowNote(message); });
  events_->Listen(eventName_);
  // An edit or insertion posted or cancelled lets a waiting re-read go.
  connect(source, &DataSource::stateChanged, this, [this] {
    if (pending_) RefreshWhenFree();
  });
  unmark_.setSingleShot(true);
  connect(&unmark_, &QTimer::timeout, this, [this] {
    if (grid_) grid_->DataModel()->ClearMarks();
  });
  browser->installEventFilter(this);
  qApp->installEventFilter(this);
}

BrowserLiveUpdates::~BrowserLiveUpdates() {
  if (events_) events_->Ignore(eventName_);
  ShowNote(QString());
}

void BrowserLiveUpdates::Posted(const QString& name, int count) {
  if (name != eventName_) return;
  unseen_ += count;
  pending_ = true;
  ShowNote(NoteFor(unseen_));
  RefreshWhenFree();
}

void BrowserLiveUpdates::RefreshWhenFree() {
  if (queued_) return;
  queued_ = true;
  // Several events arriving together make one re-read.
  QTimer::singleShot(0, this, [this] {
    queued_ = false;
    Refresh();
  });
}

void BrowserLiveUpdates::Refresh() {
  if (!pending_ || !source_ || !grid_ || !browser_) return;
  Dataset* dataset = source_->DataSet();
  if (!dataset || !dataset->Active()) {
    pending_ = false;  // opened again it reads everything anew anyway
    return;
  }
  // The user's own pending edit or insertion stays as it is; so do the rows while a dialog is
  // open (a question about the current row), while the grid follows a dataset event and while
  // a call of the connection is on its way.
  if (source_->State() != DatasetState::Browse) return;
  if (!browser_->isVisible()) return;  // read when shown
  DatasetTableModel* model = grid_->DataModel();
  if (QApplication::activeModalWidget() || model->HandlingDatasetEvent() ||
      (dataset->GetDatabase() && dataset->GetDatabase()->CallInFlight())) {
    QTimer::singleShot(kRetryMilliseconds, this, [this] { RefreshWhenFree(); });
    return;
  }
  pending_ = false;

  // What is on show, by its place from the current row, which the re-read keeps by key.
  const int current = qMax(dataset->RecNo(), 0);
  const int top = qMax(grid_->rowAt(0), 0);
  int bottom = grid_->rowAt(grid_->viewport()->height() - 1);
  if (bottom < 0) bottom = model->rowCount() - 1;
  const int first = qMax(0, top - kMarginRows);
  const int last = qMin(model->rowCount() - 1, bottom + kMarginRows);
  QHash<QString, int> seen;
  for (int row = first; row <= last; ++row) ++seen[RowText(*model, row)];
  // Rows that come after the last one of the result are judged too.
  const bool toTheEnd = last == model->rowCount() - 1 && !model->canFetchMore(QModelIndex());

  if (!RunGuarded([&] { dataset->Refresh(); })) return;

  const int now = qMax(dataset->RecNo(), 0);
  const int from = qMax(0, now + (first - current));
  const int to = now + (last - current) + (toTheEnd ? kMarginRows : 0);
  while (model->rowCount() <= to && model->canFetchMore(QModelIndex()))
    model->fetchMore(QModelIndex());
  QList<int> changed;
  for (int row = from; row <= qMin(to, model->rowCount() - 1); ++row) {
    const auto it = seen.find(RowText(*model, row));
    if (it != seen.end() && *it > 0)
      --*it;
    else
      changed.append(row);
  }
  // The rows stay where they were on screen, as seen from the current row.
  const int newTop = now + (top - current);
  if (newTop >= 0 && newTop < model->rowCount())
    grid_->scrollTo(model->index(newTop, 0), QAbstractItemView::PositionAtTop);
  if (!changed.isEmpty()) {
    model->MarkRows(changed, MarkColour(grid_->palette()));
    unmark_.start(kMarkMilliseconds);
  }
}

void BrowserLiveUpdates::ShowNote(const QString& text) {
  note_ = text;
  if (!browser_) return;
  QStatusBar* bar = browser_->window()->findChild<QStatusBar*>();
  if (!bar) return;
  auto* label = bar->findChild<QLabel*>(QLatin1String(kNoteLabel));
  if (!label) {
    if (text.isEmpty()) return;
    label = new QLabel(bar);
    label->setObjectName(QLatin1String(kNoteLabel));
    // Right of the clock, in what the clock leaves free: the clock keeps its whole text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (auto* panel : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
      if (panel != label && !panel->text().isEmpty())
        panel->setMinimumWidth(qMax(panel->minimumWidth(), panel->sizeHint().width()));
    bar->addPermanentWidget(label, 1);
  }
  // Only the browser on show speaks; one going away takes back only its own words.
  if (text.isEmpty()) {
    if (label->property("owner").value<QObject*>() == this) {
      label->clear();
      label->setToolTip(QString());
    }
    label->setVisible(!label->text().isEmpty());
    return;
  }
  if (!browser_->isVisible()) return;
  label->setProperty("owner", QVariant::fromValue<QObject*>(this));
  label->setText(text);
  label->setToolTip(text);
  label->setVisible(true);
}

void BrowserLiveUpdates::Looked() {
  if (unseen_ == 0) return;
  unseen_ = 0;
  ShowNote(QString());
}

bool BrowserLiveUpdates::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      if (watched == browser_) {
        if (pending_) RefreshWhenFree();
        if (!note_.isEmpty()) ShowNote(note_);
      }
      break;
    case QEvent::Hide:
      if (watched == browser_) {
        const QString kept = note_;
        ShowNote(QString());
        note_ = kept;
      }
      break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (unseen_ > 0 && widget && browser_ && browser_->isVisible() &&
          (widget == browser_ || browser_->isAncestorOf(widget)))
        Looked();
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
