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
#include "toolkit/ui/RecordCounter.h"

namespace {

// Rows compared beyond those on screen, for rows that others' changes pushed into view.
constexpr int kMarginRows = 50;
// While a dialog is open the re-read waits: the dataset may be in the middle of a question.
constexpr int kRetryMilliseconds = 200;

const char* const kNoteLabel = "BarraEstadoAvisos";

// What a row shows, to tell whether it is a row seen before.
QStringList RowTexts(const DatasetTableModel& model, int row) {
  QStringList texts;
  for (int column = 0; column < model.columnCount(); ++column)
    texts << model.data(model.index(row, column)).toString();
  return texts;
}

QString Joined(const QStringList& texts, const QList<int>& columns) {
  QString text;
  for (int column : columns) text += texts.value(column) + QChar(0x1F);
  return text;
}

// The columns that show the table's key, all of them; empty when one is not shown.
QList<int> KeyColumnsShown(const DatasetTableModel& model, const QStringList& key) {
  QList<int> columns;
  for (const QString& name : key)
    for (int column = 0; column < model.columnCount(); ++column)
      if (Field* field = model.ColumnField(column);
          field && field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
        columns << column;
  return columns.size() == key.size() ? columns : QList<int>();
}

QList<int> AllColumns(const DatasetTableModel& model) {
  QList<int> columns;
  for (int column = 0; column < model.columnCount(); ++column) columns << column;
  return columns;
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
    key_ = PrimaryKeyColumns(*dataset->GetDatabase(), *dataset->GetTransaction(), table);
  } catch (const DatabaseError&) {
    return;  // a database that cannot say works as one without the triggers
  }
  eventName_ = ChangeEventName(table);
  events_ = DatabaseEvents::Of(dataset->GetDatabase());
  connect(events_, &DatabaseEvents::Posted, this, &BrowserLiveUpdates::Posted);
  connect(events_, &DatabaseEvents::EventsUnavailable, this, [this](const QString& message) {
    if (counter_) counter_->SetChangesAnnounced(false);
    ShowNote(message);
  });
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

void BrowserLiveUpdates::TellCounter(RecordCounter* counter) {
  if (counter_) counter_->SetChangesAnnounced(false);
  counter_ = counter;
  if (counter_) counter_->SetChangesAnnounced(events_ && !events_->Unavailable());
}

BrowserLiveUpdates::~BrowserLiveUpdates() {
  if (counter_) counter_->SetChangesAnnounced(false);
  if (events_) events_->Ignore(eventName_);
  ShowNote(QString());
}

void BrowserLiveUpdates::Posted(const QString& name, int count) {
  if (name != eventName_) return;
  if (counter_) counter_->OthersChanged();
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

  // What is on show, by its place from the row the re-read keeps (rows of the grid, rows
  // another user deleted still shown among them): the current row, found again by key; or,
  // when the screen is far from it and the current row was let go, the first row compared,
  // from which the rows are read again while the current row stays let go.
  const int top = qMax(grid_->rowAt(0), 0);
  int bottom = grid_->rowAt(grid_->viewport()->height() - 1);
  if (bottom < 0) bottom = model->rowCount() - 1;
  const int first = qMax(0, top - kMarginRows);
  const int last = qMin(model->rowCount() - 1, bottom + kMarginRows);
  const bool away = dataset->CurrentLetGo();
  int kept = first;
  while (kept < last && model->Gone(kept)) ++kept;
  const int keptRow = model->DatasetRow(kept);  // -1: every held row is read again
  const int anchor = !away ? qMax(model->CurrentRow(), 0) : keptRow < 0 ? 0 : kept;
  const QList<int> all = AllColumns(*model);
  const QList<int> keyColumns = KeyColumnsShown(*model, key_);
  struct Seen {
    bool onScreen;
    QString key;
    QStringList texts;
  };
  QList<Seen> before;
  QHash<QString, int> seen;
  for (int row = first; row <= last; ++row) {
    if (model->Gone(row)) continue;
    const QStringList texts = RowTexts(*model, row);
    ++seen[Joined(texts, all)];
    before.append({row >= top && row <= bottom, Joined(texts, keyColumns), texts});
  }
  const QString topKey = keyColumns.isEmpty() || model->Gone(top)
                             ? QString()
                             : Joined(RowTexts(*model, top), keyColumns);
  // Rows that come after the last one of the result are judged too.
  const bool toTheEnd = last == model->rowCount() - 1 && !model->canFetchMore(QModelIndex());

  if (!RunGuarded([&] { away ? dataset->RefreshFrom(keptRow) : dataset->Refresh(); })) return;
  // The current row let go is gone (or sorts elsewhere now): the grid goes to the row that
  // took its place, as with a current row on screen; nothing on show is left to compare.
  if (away && !dataset->CurrentLetGo()) return;

  // Read anew: the grid's rows are the dataset's again.
  const int now = away ? 0 : qMax(dataset->RecNo(), 0);
  const int from = qMax(0, now + (first - anchor));
  const int to = now + (last - anchor) + (toTheEnd ? kMarginRows : 0);
  while (model->rowCount() <= to && model->canFetchMore(QModelIndex()))
    model->fetchMore(QModelIndex());
  QList<int> changed;
  QHash<QString, int> rowOfKey;
  for (int row = from; row <= qMin(to, model->rowCount() - 1); ++row) {
    const QStringList texts = RowTexts(*model, row);
    rowOfKey.insert(Joined(texts, keyColumns), row);
    const auto it = seen.find(Joined(texts, all));
    if (it != seen.end() && *it > 0)
      --*it;
    else
      changed.append(row);
  }
  const QColor colour = MarkColour(grid_->palette());
  if (!changed.isEmpty()) model->MarkRows(changed, colour);

  // A row that was on screen and whose key is nowhere near any more went (deleted, or changed
  // to sort far away): it stays for the moment where it was, after the row that was above it.
  QList<DatasetTableModel::GoneRow> gone;
  for (qsizetype i = 0; !keyColumns.isEmpty() && i < before.size(); ++i) {
    if (!before[i].onScreen || rowOfKey.contains(before[i].key)) continue;
    int place = -1;
    for (qsizetype j = i - 1; j >= 0 && place < 0; --j)
      if (rowOfKey.contains(before[j].key)) place = rowOfKey.value(before[j].key) + 1;
    for (qsizetype j = i + 1; j < before.size() && place < 0; ++j)
      if (rowOfKey.contains(before[j].key)) place = rowOfKey.value(before[j].key);
    if (place >= 0) gone.append({place, before[i].texts});
  }
  if (!gone.isEmpty()) model->ShowGoneRows(gone, colour);

  // The rows stay where they were on screen, as seen from the current row; away from it, the
  // first row on screen stays first (found by its key, wherever others' changes above it put
  // it).
  int newTop = (away ? model->ModelRow(now) : model->CurrentRow()) + (top - anchor);
  if (const auto atTop = rowOfKey.constFind(topKey);
      away && !topKey.isEmpty() && atTop != rowOfKey.cend())
    newTop = model->ModelRow(*atTop);
  if (newTop >= 0 && newTop < model->rowCount())
    grid_->scrollTo(model->index(newTop, 0), QAbstractItemView::PositionAtTop);
  if (!changed.isEmpty() || !gone.isEmpty()) unmark_.start(kMarkMilliseconds);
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
