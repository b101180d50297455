#include "app/main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AccessibleShell.h"
#include "app/ActionBar.h"
#include "app/ButtonAccessKeys.h"
#include "app/LateActivation.h"
#include "app/PendingEditsAtClose.h"
#include "app/SettingsLocation.h"
#include "app/ShellKeys.h"
#include "app/TerminationSignals.h"
#include "app/WindowGeometry.h"
#include "app/WorkingArea.h"
#include "framework/ActionManager.h"
#include "framework/MainWindowAccess.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "toolkit/settings/IniFile.h"
#include "toolkit/ui/CategoryButtons.h"
#include "toolkit/ui/ErrorDisplay.h"

// The window icon lives in this static library's resources; nothing else references them, so
// they are initialised explicitly (outside any namespace, as Q_INIT_RESOURCE requires).
static void InitAppIcons() {
  Q_INIT_RESOURCE(icons);
}

namespace {

const QString kApplicationSection = QStringLiteral("APLICACION");
const QString kDefaultCaptionPrefix = QStringLiteral("VANTARO 2007 -");
// The name the registry gives the category it makes by itself; compared case-sensitively.
const QString kRegistryDefaultCategory = QStringLiteral("Default");

constexpr QPoint kDesignedPosition(224, 95);
constexpr QSize kDesignedClientSize(601, 351);
constexpr int kStatusBarHeight = 19;
constexpr int kPanel1Width = 185;
constexpr int kPanel2Height = 41;
constexpr int kCategoryButtonWidth = 150;
const QColor kBarColour(247, 246, 238);
const QColor kSelectedButtonColour(229, 226, 203);

// Stops drawing the window until the returned guard goes, then redraws it once, also when
// what runs under it fails.
[[nodiscard]] auto LockUpdates(QWidget* window) {
  window->setUpdatesEnabled(false);
  return qScopeGuard([window] {
    window->setUpdatesEnabled(true);
    window->update();
  });
}

}  // namespace

QString RemoveFirstAmpersand(const QString& caption) {
  const bool onlyBlanks =
      std::all_of(caption.cbegin(), caption.cend(), [](QChar c) { return c.unicode() <= u' '; });
  if (onlyBlanks) return QString();
  QString result = caption;
  const qsizetype ampersand = result.indexOf(QLatin1Char('&'));
  if (ampersand >= 0) result.remove(ampersand, 1);
  return result;
}

QString ClockText(const QDateTime& moment) {
  return moment.toString(QStringLiteral("dd-MM-yyyy  hh:mm:ss")).toUpper();
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  CreateControls();
  InstallMainWindowAccess();
  try {
    AppActions()->SetActionManager(ManejadorDeAcciones);
    ctaBtns->SetImages(AppActions()->BarManagerImages());
    FileVersion = GetVersionInfoValue(QStringLiteral("FileVersion"));
    InitStatusBar();
    ReadSettings();
    BuildModuleNavigation();
    TModuleInfoManager& registry = ModuleInfoManager();
    if (registry.ModuleCount() > 0) OpenModule(registry.Modules(0)->Name);
    SetCaptionByRule();
    Timer1->start();
  } catch (...) {
    // No destructor runs for a window whose construction failed.
    ClearMainWindowAccess();
    throw;
  }
}

TfrmMain::~TfrmMain() {
  ClearMainWindowAccess();
}

void TfrmMain::CreateControls() {
  setObjectName(QStringLiteral("frmMain"));
  InstallShellAccessibility();
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  InitAppIcons();
  setWindowIcon(QIcon(QStringLiteral(":/app/corvandel.svg")));
  ManejadorDeAcciones = new TActionManager(this);
  ManejadorDeAcciones->setObjectName(QStringLiteral("ManejadorDeAcciones"));
  ManejadorDeAcciones->CreateStockActions();
  CreateMenu();
  CreateStatusBar();

  // The action bar runs across the top of the client area, above the splitter.
  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  CreateActionBar();
  column->addWidget(BarraDeAcciones);
  Splitter1 = new QSplitter(Qt::Horizontal, client);
  column->addWidget(Splitter1, 1);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);

  Panel1 = new QWidget(Splitter1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* panel1Layout = new QVBoxLayout(Panel1);
  panel1Layout->setContentsMargins(0, 0, 0, 0);
  panel1Layout->setSpacing(0);
  Panel2 = new QWidget(Panel1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(kPanel2Height);
  ctaBtns = new CategoryButtons(Panel1);
  ctaBtns->setObjectName(QStringLiteral("ctaBtns"));
  ctaBtns->SetButtonWidth(kCategoryButtonWidth);
  ctaBtns->SetColors(kBarColour, kSelectedButtonColour);
  connect(ctaBtns, &CategoryButtons::ButtonClicked, this,
          [this](const QString& caption) { ctaBtnsButtonClicked(caption); });
  panel1Layout->addWidget(Panel2);
  panel1Layout->addWidget(ctaBtns, 1);

  WorkingScroll = new WorkingArea(Splitter1);
  WorkingScroll->setObjectName(QStringLiteral("WorkingScroll"));
  pnlWorkingArea = WorkingScroll->Panel();

  Splitter1->addWidget(Panel1);
  Splitter1->addWidget(WorkingScroll);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  setCentralWidget(client);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // The designed client area excludes the menu bar, which here lies inside the window.
  geometry_ = new WindowGeometry(this);
  geometry_->ApplyDesigned(kDesignedPosition,
                           kDesignedClientSize + QSize(0, MenuPrincipal->sizeHint().height()));
  Splitter1->setSizes({kPanel1Width, kDesignedClientSize.width() - kPanel1Width});

  qApp->installEventFilter(this);
  ReturnLateActivations(this);
}

void TfrmMain::CreateActionBar() {
  BarraDeAcciones = new ActionBar(*ManejadorDeAcciones, this);
  BarraDeAcciones->setObjectName(QStringLiteral("BarraDeAcciones"));
  BarraDeAccionesMenu = BarraDeAcciones->ContextMenu();
}

void TfrmMain::CreateMenu() {
  MenuPrincipal = menuBar();
  MenuPrincipal->setObjectName(QStringLiteral("MenuPrincipal"));
  menus_.emplace(MenuPrincipal);
  Archivo1 = menus_->AddMenu(QStringLiteral("&Archivo"));
  Archivo1->setObjectName(QStringLiteral("Archivo1"));
  // A leading separator is hidden by the menu (collapsible separators), so "&Archivo" shows
  // only "&Salir".
  N1 = Archivo1->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  Salir1 = menus_->AddEntry(Archivo1, QStringLiteral("&Salir"));
  Salir1->setObjectName(QStringLiteral("Salir1"));
  connect(Salir1, &QAction::triggered, this, [this] { Salir1Click(); });
}

void TfrmMain::CreateStatusBar() {
  BarraEstado = statusBar();
  BarraEstado->setObjectName(QStringLiteral("BarraEstado"));
  BarraEstado->setFixedHeight(kStatusBarHeight);
  const int widths[] = {200, 200, 50};
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(BarraEstado);
    panel->setObjectName(QStringLiteral("BarraEstadoPanel%1").arg(i));
    const bool last = i == 2;
    if (last)
      panel->setMinimumWidth(widths[i]);
    else
      panel->setFixedWidth(widths[i]);
    // The last panel takes all the remaining width.
    BarraEstado->addPermanentWidget(panel, last ? 1 : 0);
    BarraEstadoPanels.append(panel);
  }
}

void TfrmMain::InstallMainWindowAccess() {
  MainWindowAccess& access = frmMainAccess();
  access.OpenModule = [this](const QString& name) { OpenModule(name); };
  access.OpenModuleWithParams = [this](const QString& name, const TModuleParams& params) {
    OpenModuleWithParams(name, params);
  };
  access.FocusNextControl = [this] { FocusNextControl(); };
}

void TfrmMain::FocusNextControl() {
  const TModuleInfo* active = ModuleInfoManager().ActiveModule();
  TfrmCustomModule* frame = active ? active->Frame() : nullptr;
  QWidget* before = QApplication::focusWidget();
  focusNextChild();
  QWidget* now = QApplication::focusWidget();
  if (frame && before && frame->isAncestorOf(before) && !(now && frame->isAncestorOf(now)))
    frame->FocusFirstControl();
}

void TfrmMain::ClearMainWindowAccess() {
  frmMainAccess() = MainWindowAccess();
}

void TfrmMain::InitStatusBar() {
  BarraEstadoPanels[0]->setText(AppActions()->UserName());
  BarraEstadoPanels[1]->setText(AppActions()->ComputerName());
  BarraEstadoPanels[2]->setText(ClockText(QDateTime::currentDateTime()));
}

void TfrmMain::ReadSettings() {
  const IniFile settings(MainSettingsPath());
  CaptionPrefix =
      settings.ReadString(kApplicationSection, QStringLiteral("CAPTION"), kDefaultCaptionPrefix);
  geometry_->Read(settings);
}

void TfrmMain::BuildModuleNavigation() {
  TModuleInfoManager& registry = ModuleInfoManager();
  QHash<int, int> groupOfCategory;
  for (int i = 0; i < registry.CategoryCount(); ++i) {
    const TCategoryInfo* category = registry.Categories(i);
    if (category->Name == kRegistryDefaultCategory) continue;
    groupOfCategory.insert(i, ctaBtns->AddCategory(category->Name));
    menus_->AddMenu(category->Name);
  }
  const QList<QIcon>& images = AppActions()->BarManagerImages();
  for (int i = 0; i < registry.ModuleCount(); ++i) {
    const TModuleInfo* module = registry.Modules(i);
    if (!module->Category) continue;
    const auto group = groupOfCategory.constFind(CategoryIndex(module->Category));
    if (group != groupOfCategory.constEnd())
      ctaBtns->InsertButton(*group, 0, module->Name, module->ImageIndex);
    QMenu* menu = menus_->FindMenu(module->Category->Name);
    if (!menu) continue;
    QAction* item = menus_->AddEntry(menu, module->Name);
    if (module->ImageIndex >= 0 && module->ImageIndex < images.size())
      item->setIcon(images.at(module->ImageIndex));
    connect(item, &QAction::triggered, this, [this, item] { PulsarItemMenuClick(item); });
  }
}

void TfrmMain::OpenModule(const QString& name) {
  SwitchModule([&] { ModuleInfoManager().ShowModule(name, pnlWorkingArea); });
}

void TfrmMain::OpenModuleWithParams(const QString& name, const TModuleParams& params) {
  SwitchModule([&] { ModuleInfoManager().ShowModuleWithParams(name, pnlWorkingArea, params); });
}

void TfrmMain::SwitchModule(const std::function<void()>& show) {
  const auto lock = LockUpdates(this);
  try {
    show();
  } catch (...) {
    HighlightShownModule();
    throw;
  }
  HighlightShownModule();
}

void TfrmMain::HighlightShownModule() {
  // After a failed switch the working area may show nothing: then no button is highlighted.
  const TModuleInfo* active = ModuleInfoManager().ActiveModule();
  const bool shown = active && active->Frame() && !active->Frame()->isHidden();
  ctaBtns->SetSelected(shown ? active->Name : QString());
}

void TfrmMain::SetCaptionByRule() {
  QString caption = CaptionPrefix + QStringLiteral(" (") + FileVersion + QLatin1Char(')');
  if (const TModuleInfo* active = ModuleInfoManager().ActiveModule())
    caption += QStringLiteral(" - ") + active->Name;
  setWindowTitle(caption);
}

void TfrmMain::SwitchFromCaption(const QString& caption) {
  RunGuarded([&] {
    OpenModule(RemoveFirstAmpersand(caption));
    SetCaptionByRule();
  });
}

void TfrmMain::ctaBtnsButtonClicked(const QString& caption) {
  SwitchFromCaption(caption);
}

void TfrmMain::PulsarItemMenuClick(QAction* item) {
  SwitchFromCaption(item->text());
}

void TfrmMain::Salir1Click() {
  RunGuarded([&] { close(); });
}

void TfrmMain::Timer1Timer() {
  RunGuarded([&] { BarraEstadoPanels[2]->setText(ClockText(QDateTime::currentDateTime())); });
}

QAction* TfrmMain::ActionForKey(const QKeyEvent& key) const {
  const TActionManager* manager = AppActions()->ActionManager();
  return manager ? MatchAccessKey(*manager, key).enabled : nullptr;
}

bool TfrmMain::IsDisabledActionKey(const QKeyEvent& key) const {
  const TActionManager* manager = AppActions()->ActionManager();
  return manager && MatchAccessKey(*manager, key).disabled;
}

bool TfrmMain::FormShortCut(const QKeyEvent& key) {
  QAction* action = ActionForKey(key);
  if (!action) return false;
  AppActions()->ActionManager()->Execute(action);
  return true;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  if (menuBarKeys_.Opens(*event) && !MenuPrincipal->actions().isEmpty()) {
    RunGuarded([&] { MenuPrincipal->setActiveAction(MenuPrincipal->actions().constFirst()); });
    return true;
  }
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::Shortcut)
    return false;
  if (type == QEvent::Shortcut) {
    bool clicked = false;
    RunGuarded([&] { clicked = ClickButtonAtOnce(widget, event); });
    return clicked;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (IsContextMenuKey(*key)) {
    // Claimed at the override stage too, so no shortcut takes it first.
    if (type == QEvent::KeyPress) RunGuarded([&] { OpenContextMenuFromKeyboard(focusWidget()); });
    key->accept();
    return true;
  }
  bool handled = false;
  RunGuarded([&] {
    // The action manager comes before the menu's accelerators: claiming the key at the override
    // stage keeps the menu bar from taking it, and the key press that follows runs the action.
    if (type == QEvent::ShortcutOverride) {
      handled = ActionForKey(*key) != nullptr;
      if (handled) key->accept();
    } else {
      // The access key of a disabled action does nothing: no menu took it, and it must not
      // reach the focused edit as a typed letter either.
      handled = FormShortCut(*key) || IsDisabledActionKey(*key) || PressFocusedButton(widget, *key);
    }
  });
  return handled;
}

void TfrmMain::CloseAtTermination() {
  closingAtTermination_ = true;
  RunReportingOnStandardError([&] { ModuleInfoManager().DiscardPendingEdits(); });
  close();
  // Also ends any modal box's loop open at the time; the main loop then returns 0.
  QCoreApplication::exit(0);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Pending edits first: a refused save or Cancelar keeps the window open.
  bool mayClose = closingAtTermination_;
  if (!mayClose) RunGuarded([&] { mayClose = SettlePendingEditsBeforeClose(this); });
  if (!mayClose) {
    event->ignore();
    return;
  }
  // A window that cannot be closed would be worse than geometry that is not kept: the error is
  // shown (on standard error when ending on a signal, where nobody may answer a box) and the
  // window closes anyway.
  if (closingAtTermination_)
    RunReportingOnStandardError([&] { FormClose(); });
  else
    RunGuarded([&] { FormClose(); });
  event->accept();
}

void TfrmMain::FormClose() {
  IniFile settings(MainSettingsPath());
  geometry_->Write(settings);
}
