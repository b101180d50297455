/*
 * Searches and filters the grid's dataset on the column the grid names, asking for that column
 * afresh at each action. Typing starts a search that may finish at once; otherwise a timer
 * continues it in slices, with the progress held in find_ and the dataset in finding_. Stepping to
 * another match, filtering and closing all stop that search first. Slots and key handling run
 * through RunGuarded, so errors end up in the error box.
 */
#include "toolkit/ui/GridFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "toolkit/ui/DBGrid.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

// Rows the search compares in one step between events: a few milliseconds of the engine's.
constexpr int kFindSlice = 4000;

}  // namespace

GridFindBar::GridFindBar(DBGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
  setObjectName(QStringLiteral("barBuscar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  caption_ = new QLabel(QStringLiteral("Buscar:"), this);
  text_ = new QLineEdit(this);
  text_->setObjectName(QStringLiteral("edtBuscar"));
  caption_->setBuddy(text_);
  notFound_ = new QLabel(QStringLiteral("No se encuentra"), this);
  notFound_->setObjectName(QStringLiteral("labNoEncontrado"));
  notFound_->hide();
  filter_ = new QPushButton(QStringLiteral("Filtrar"), this);
  filter_->setObjectName(QStringLiteral("btnFiltrar"));
  clearFilter_ = new QPushButton(QStringLiteral("Quitar filtro"), this);
  clearFilter_->setObjectName(QStringLiteral("btnQuitarFiltro"));
  // Otherwise a surrounding dialog could make one of these its default button, pressed by Enter.
  for (QPushButton* button : {filter_, clearFilter_}) button->setAutoDefault(false);
  row->addWidget(caption_);
  row->addWidget(text_, 1);
  row->addWidget(notFound_);
  row->addWidget(filter_);
  row->addWidget(clearFilter_);

  findSteps_ = new QTimer(this);
  // A zero interval fires whenever the event queue has been handled, so keys and painting get
  // their turn between slices.
  findSteps_->setInterval(0);
  connect(findSteps_, &QTimer::timeout, this, [this] { RunGuarded([this] { FindStep(); }); });
  text_->installEventFilter(this);
  connect(text_, &QLineEdit::textEdited, this, [this] { RunGuarded([this] { FindFirst(); }); });
  connect(filter_, &QPushButton::clicked, this, [this] { RunGuarded([this] { Filter(); }); });
  connect(clearFilter_, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { ClearFilter(); }); });
  UpdateState();
}

Field* GridFindBar::SearchField() const {
  return grid_ ? grid_->FindField() : nullptr;
}

void GridFindBar::Open(const QString& typed) {
  show();
  UpdateState();
  text_->setFocus(Qt::ShortcutFocusReason);
  // With the old text selected, the next key typed replaces it.
  if (typed.isEmpty()) {
    text_->selectAll();
    return;
  }
  // setText does not emit textEdited, so the search has to be started by hand.
  text_->setText(typed);
  FindFirst();
}

void GridFindBar::Close() {
  StopFinding();
  hide();
  if (grid_) grid_->setFocus(Qt::OtherFocusReason);
}

void GridFindBar::FindFirst() {
  Field* field = SearchField();
  if (!field) return;
  // Each key answers at once with what the index finds; the rest of the search, which
  // compares rows ignoring case and accents, goes on between events until the next key.
  Dataset& dataset = field->DataSet();
  // Progress made on one dataset means nothing on another; on the same dataset it is handed back
  // to StartFind as it stands.
  if (finding_ != &dataset) find_ = Dataset::FindProgress();
  finding_ = &dataset;
  findSteps_->stop();
  dataset.StartFind(find_, field->FieldName(), text_->text());
  if (find_.Done()) {
    ShowFound(find_.Found());
  } else {
    // The outcome is still open, so a "not found" left by the previous text must not stay visible.
    notFound_->hide();
    findSteps_->start();
  }
}

void GridFindBar::FindStep() {
  // finding_ turns null when the dataset is destroyed, and a closed dataset has no rows to go on
  // with.
  if (!finding_ || !finding_->Active()) {
    StopFinding();
    return;
  }
  try {
    // False means rows remain; the timer keeps running and calls again.
    if (!finding_->FindStep(find_, kFindSlice)) return;
  } catch (...) {
    // Without this the timer would fire again and could show the same error over and over.
    StopFinding();
    throw;
  }
  findSteps_->stop();
  ShowFound(find_.Found());
}

void GridFindBar::StopFinding() {
  findSteps_->stop();
  find_ = Dataset::FindProgress();
}

void GridFindBar::FindNext(bool forward) {
  // F3 repeats the last search even with the bar closed; with nothing to look for it opens.
  if (text_->text().isEmpty()) {
    Open(QString());
    return;
  }
  Field* field = SearchField();
  if (!field) return;
  // A typed search still running could otherwise finish later and overwrite this result.
  StopFinding();
  ShowFound(field->DataSet().FindNext(field->FieldName(), text_->text(), forward));
}

void GridFindBar::ShowFound(bool found) {
  notFound_->setVisible(!found);
}

void GridFindBar::Filter() {
  Field* field = SearchField();
  if (!field) return;
  StopFinding();
  field->DataSet().SetFilter(field->FieldName(), text_->text());
  UpdateState();
}

// Needs no search column, unlike Filter, so a filter can be removed even when the grid names none.
void GridFindBar::ClearFilter() {
  if (grid_ && grid_->DataModel()->DataSet()) grid_->DataModel()->DataSet()->ClearFilter();
  UpdateState();
}

void GridFindBar::UpdateState() {
  Dataset* dataset = grid_ ? grid_->DataModel()->DataSet() : nullptr;
  Field* field = SearchField();
  caption_->setToolTip(field ? QStringLiteral("Busca en la columna %1").arg(field->FieldName())
                             : QString());
  filter_->setEnabled(field != nullptr);
  clearFilter_->setEnabled(dataset && dataset->Filtered());
}

bool GridFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    switch (key->key()) {
      case Qt::Key_Escape:
        RunGuarded([this] { Close(); });
        // Returning true keeps the key from the line edit and from a surrounding dialog, which
        // Escape would close.
        return true;
      case Qt::Key_F3:
        RunGuarded([&] { FindNext(!shift); });
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        RunGuarded([&] { FindNext(!shift); });
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
