/*
 * Builds a grid page and a record page over one data source and ties both to the shared actions.
 * The constructor makes the widgets while the source still has no dataset from here; AfterCreate
 * then measures the finished record page, makes the data module, opens its dataset and attaches
 * it, in that order. BindActions connects the actions to the virtual operations, and
 * UpdateActionStates enables them by the dataset's state. Enter on the record page arrives through
 * key-down connections or the event filter, and ends in GeneralTeclaEnter or LastControlKeyDown.
 */
#include "modules/TableBrowser.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include "framework/MainWindowAccess.h"
#include "framework/dmActions.h"
#include "toolkit/ui/DBGridPanel.h"
#include "toolkit/ui/DBImage.h"
#include "toolkit/ui/Dialogs.h"
#include "toolkit/ui/PageTabs.h"

namespace {

// Qt reports the main key as Key_Return and the keypad's as Key_Enter; a null event counts as
// neither.
bool IsEnter(const QKeyEvent* key) {
  return key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

}  // namespace

TTableBrowser::TTableBrowser(const TBrowserLayout& layout, QWidget* parent)
    : TfrmCustomModule(parent) {
  setObjectName(QLatin1String(layout.FormName));
  resize(layout.DesignSize);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  panHerramientas = new QWidget(this);
  panHerramientas->setObjectName(QStringLiteral("panHerramientas"));
  panHerramientas->setFixedHeight(41);
  column->addWidget(panHerramientas);

  pageControl_ = new PageTabs(this);
  pageControl_->setObjectName(QLatin1String(layout.PageControlName));
  pageControl_->tabBar()->setAccessibleName(QStringLiteral("Páginas"));
  column->addWidget(pageControl_, 1);

  tabRejilla = new QWidget(pageControl_);
  tabRejilla->setObjectName(QStringLiteral("tabRejilla"));
  pageControl_->addTab(tabRejilla, layout.GridPageCaption);
  auto* gridPage = new QVBoxLayout(tabRejilla);
  gridPage->setContentsMargins(0, 0, 0, 0);
  // The grid with its find bar and record counter under it.
  auto* gridPanel = new DBGridPanel(tabRejilla);
  grid_ = gridPanel->Grid();
  grid_->setObjectName(QLatin1String(layout.GridName));
  grid_->setAccessibleName(layout.GridPageCaption);  // the table it shows, as its tab says
  grid_->setFont(BrowserFont(false));
  grid_->horizontalHeader()->setFont(BrowserFont(true));
  gridPanel->SetDataSource(dsGeneral());
  // The viewport gets the double-clicks, on rows and on the empty area below them alike.
  grid_->viewport()->installEventFilter(this);
  gridPage->addWidget(gridPanel);

  tabFicha = new QWidget(pageControl_);
  tabFicha->setObjectName(QStringLiteral("tabFicha"));
  // Added second, so its index is kRecordPage (1), after the grid page at kGridPage (0). Swapping
  // the two addTab calls would break the page comparisons made with these constants.
  pageControl_->addTab(tabFicha, QStringLiteral("Ficha"));

  btnVolver = new QPushButton(QStringLiteral("&Volver"), tabFicha);
  btnVolver->setObjectName(QStringLiteral("btnVolver"));
  btnVolver->setGeometry(QRect(layout.VolverPosition, QSize(75, 25)));
  connect(btnVolver, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { btnVolverClick(); }); });

  pageControl_->setCurrentIndex(kGridPage);
}

TTableBrowser::~TTableBrowser() {
  // A frame going away leaves the shared actions as the active module set them, and its
  // controls let go of the dataset before the data module (a member) frees it.
  delete live_;
  // Disconnected before the dataset is detached, so that a signal sent by the source during
  // SetDataSet cannot call into a frame that is being destroyed.
  disconnect(dsGeneral(), nullptr, this, nullptr);
  dsGeneral()->SetDataSet(nullptr);
}

// This work cannot move to the constructor: CreateDataModule is virtual, and a call from there
// would not reach the derived module.
void TTableBrowser::AfterCreate() {
  // The module's constructor has placed the record page's controls by now.
  KeepControlsReachable(tabFicha);
  NameRecordControls(tabFicha);
  // Kept in a member because askRoomForPage sets the page's own minimum to zero while the grid is
  // on show, after which it could not be read back.
  recordPageMinimum_ = tabFicha->minimumSize();
  const auto askRoomForPage = [this](int page) {
    tabFicha->setMinimumSize(page == kRecordPage ? recordPageMinimum_ : QSize(0, 0));
  };
  connect(pageControl_, &QTabWidget::currentChanged, this, askRoomForPage);
  // The constructor chose the starting page before this connection existed, so the first setting
  // has to be made by hand.
  askRoomForPage(pageControl_->currentIndex());
  dataModule_ = CreateDataModule();
  OnNCPaint = [this](TfrmCustomModule* sender) { EmptyNCPaint(sender); };
  // If opening throws, the dataset is not attached and live_ stays null.
  dataModule_->OpenDataSet();
  dsGeneral()->SetDataSet(dataModule_->GetDataSet());
  live_ = new BrowserLiveUpdates(this, grid_, dsGeneral());
  if (auto* panel = tabRejilla->findChild<DBGridPanel*>()) live_->TellCounter(panel->Counter());
}

void TTableBrowser::EmptyNCPaint(TfrmCustomModule* /*sender*/) {}

void TTableBrowser::BindActions() {
  TfrmCustomModule::BindActions();
  // Each binding calls the virtual operation, so a module's replacement is what runs.
  const std::function<void(QObject*)> operations[] = {
      [this](QObject* sender) { Alta(sender); },     [this](QObject* sender) { Modificar(sender); },
      [this](QObject* sender) { Eliminar(sender); }, [this](QObject* sender) { Guardar(sender); },
      [this](QObject* sender) { Cancelar(sender); }, [this](QObject* sender) { Primero(sender); },
      [this](QObject* sender) { Anterior(sender); }, [this](QObject* sender) { Posterior(sender); },
      [this](QObject* sender) { Ultimo(sender); },
  };
  // The table is indexed by action number, so its entries must stand in the order of the kAc
  // constants. The assertion checks only the two ends, 0 and 8: two entries swapped in between
  // would still compile.
  static_assert(kAcAlta == 0 && kAcUltimo == 8);
  for (int index = kAcAlta; index <= kAcUltimo; ++index) {
    AddActionBinding(AppActions()->ActionByIndex(index), operations[index]);
  }
}

// False outside Edit and Insert, and also when the source has no dataset.
bool TTableBrowser::EditingModified() const {
  const DatasetState state = dsGeneral()->State();
  if (state != DatasetState::Edit && state != DatasetState::Insert) return false;
  const Dataset* dataset = dsGeneral()->DataSet();
  return dataset && dataset->Modified();
}

void TTableBrowser::UpdateActionStates() {
  const DatasetState state = dsGeneral()->State();
  const bool browsing = state == DatasetState::Browse;
  const bool editing = state == DatasetState::Edit || state == DatasetState::Insert;
  const bool modified = EditingModified();
  const TdmAppActions* actions = AppActions();
  // Same order as the operations in BindActions. In Edit with nothing changed yet only Cancelar
  // (index 4) is enabled; the first change adds Guardar (index 3). In a state other than Browse,
  // Edit or Insert all nine are off.
  const bool enabled[] = {browsing, browsing, browsing, modified, editing,
                          browsing, browsing, browsing, browsing};
  for (int index = kAcAlta; index <= kAcUltimo; ++index) {
    actions->ActionByIndex(index)->setEnabled(enabled[index]);
  }
}

void TTableBrowser::FocusFirstControl() {
  // Without a key edit, which SetRecordTabOrder names, the focus goes to the grid even on the
  // record page.
  const bool recordPage = pageControl_->currentIndex() == kRecordPage && keyEdit_;
  QWidget* target = recordPage ? keyEdit_ : static_cast<QWidget*>(grid_);
  target->setFocus(Qt::OtherFocusReason);
}

void TTableBrowser::Eliminar(QObject* sender) {
  MessageRequest question;
  question.caption = QStringLiteral("¿Deseas eliminar el registro activo (umodulo)?");
  question.text = QStringLiteral("Pulsa Ok para eliminar el registro activo.") +
                  QStringLiteral("\r\n") + QStringLiteral("Si deseas cancelar pulsa CANCEL.");
  question.icon = DialogIcon::Warning;
  question.buttons = {OkButton(), CancelButton()};
  // Cancel is the default, so an Enter pressed by habit deletes nothing; the base operation runs
  // on an explicit Ok alone.
  question.defaultButton = DialogButton::Cancel;
  question.parent = window();
  if (CurrentDialogs().Message(question) == DialogButton::Ok) TfrmCustomModule::Eliminar(sender);
}

void TTableBrowser::Guardar(QObject* sender) {
  try {
    TfrmCustomModule::Guardar(sender);
  } catch (...) {
    // Writing the typed values may have changed the record before the database said no.
    UpdateActionStates();
    // The failure still travels on to the caller; only the action states are settled here.
    throw;
  }
}

void TTableBrowser::GeneralTeclaEnter(QKeyEvent* key) {
  if (!IsEnter(key)) return;
  // The main window's hook comes first; when it is not set, Qt moves the focus along the tab order
  // instead.
  if (frmMainAccess().FocusNextControl) {
    frmMainAccess().FocusNextControl();
  } else {
    focusNextChild();
  }
}

void TTableBrowser::LastFieldKeyDown(QKeyEvent* key) {
  if (!IsEnter(key)) return;
  if (EditingModified()) {
    MessageRequest question;
    question.caption = QStringLiteral("Warning");
    question.text = QStringLiteral("¿Deseas grabar el registro?");
    question.icon = DialogIcon::Warning;
    question.buttons = {{DialogButton::Yes, QStringLiteral("&Yes")},
                        {DialogButton::Cancel, QStringLiteral("Cancel")}};
    question.defaultButton = DialogButton::Yes;
    question.parent = window();
    if (CurrentDialogs().Message(question) == DialogButton::Yes)
      RunAsOneStep([this] { Guardar(nullptr); });
    // Whatever the answer, this handler does not send the focus to the key edit: that jump is for
    // a record with nothing to save.
    return;
  }
  if (keyEdit_) keyEdit_->setFocus(Qt::TabFocusReason);
}

QLabel* TTableBrowser::MakeLabel(const char* name, const QString& text, int left, int top) {
  return MakeRecordLabel(tabFicha, name, text, left, top);
}

DBEdit* TTableBrowser::MakeEdit(const char* name, const QString& column, int left, int top,
                                int width, bool enterMovesOn) {
  DBEdit* edit = MakeRecordEdit(tabFicha, dsGeneral(), name, column, left, top, width);
  if (enterMovesOn) EnterMovesOn(edit);
  return edit;
}

// The connection is remembered by edit, so that WireLastControl can undo exactly this one later.
void TTableBrowser::EnterMovesOn(DBEdit* edit) {
  movesOn_.insert(
      edit, OnKeyDown(edit, &DBEdit::keyDown, [this](QKeyEvent* key) { GeneralTeclaEnter(key); }));
}

void TTableBrowser::WireLastControl(QWidget* control) {
  const auto lastKey = [this](QKeyEvent* key) { LastControlKeyDown(key); };
  if (auto* edit = qobject_cast<DBEdit*>(control)) {
    // Without this, Enter in the last edit would both move the focus on and offer to save. For an
    // edit made with enterMovesOn false, take gives an empty connection, and disconnecting that
    // does nothing.
    disconnect(movesOn_.take(edit));
    OnKeyDown(edit, &DBEdit::keyDown, lastKey);
  } else if (auto* picture = qobject_cast<DBImage*>(control)) {
    OnKeyDown(picture, &DBImage::keyPress, lastKey);
  }
}

// Call it once, after the page's controls are made: a second call with the same last control would
// connect its handler again, and one Enter would then run it twice. An empty list changes nothing
// and leaves no key edit.
void TTableBrowser::SetRecordTabOrder(const QList<QWidget*>& controls) {
  if (controls.isEmpty()) return;
  keyEdit_ = controls.first();
  MarkAsKeyEdit(keyEdit_);
  ChainTabOrder(controls);
  QWidget::setTabOrder(controls.last(), btnVolver);
  WireLastControl(controls.last());
}

void TTableBrowser::EnterOnlyMovesOn(QWidget* control) {
  enterOnlyMovesOn_.append(control);
  control->installEventFilter(this);
}

bool TTableBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    // The press before it already made the clicked row current; the double-click itself
    // means only what the module says.
    RunGuarded([this] { GridDblClick(); });
    // Ends the event here, so the grid's own double-click handling does not run.
    return true;
  }
  if (event->type() == QEvent::KeyPress && enterOnlyMovesOn_.contains(watched)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift+Enter and Ctrl+Enter are the control's own: a line break.
    if (IsEnter(key) && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
      RunGuarded([&] { GeneralTeclaEnter(key); });
      // The control does not see this Enter, which is what keeps a line break out of its text.
      // Other keys, and Enter with Shift or Ctrl, fall through to the base filter.
      return true;
    }
  }
  return TfrmCustomModule::eventFilter(watched, event);
}
