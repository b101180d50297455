#pragma once
// The main window: action bar, category buttons, category menus, working area and status bar,
// and the handlers that switch modules. The bar, the menus, the working area and the geometry
// each have a file of their own. Owns its controls and its action manager (Qt children); the
// module frames shown in the working area belong to the module registry.

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <optional>

#include "app/MainMenus.h"
#include "app/ShellKeys.h"
#include "app/VersionInfo.h"
#include "framework/ModuleParams.h"

class ActionBar;
class CategoryButtons;
class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QTimer;
class TActionManager;
class WindowGeometry;
class WorkingArea;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Makes the named module the active one in pnlWorkingArea. Errors reach the caller.
  void OpenModule(const QString& name);
  void OpenModuleWithParams(const QString& name, const TModuleParams& params);

  QString CaptionPrefix;
  QString FileVersion;

  TActionManager* ManejadorDeAcciones;
  ActionBar* BarraDeAcciones;
  QMenu* BarraDeAccionesMenu;  // the action bar's context menu
  QStatusBar* BarraEstado;
  QList<QLabel*> BarraEstadoPanels;
  QWidget* Panel1;
  QWidget* Panel2;
  CategoryButtons* ctaBtns;
  QSplitter* Splitter1;
  WorkingArea* WorkingScroll;  // holds pnlWorkingArea
  QWidget* pnlWorkingArea;
  QMenuBar* MenuPrincipal;
  QMenu* Archivo1;
  QAction* N1;
  QAction* Salir1;
  QTimer* Timer1;

  // Event handlers, public so that they can be driven like the controls drive them.
  void ctaBtnsButtonClicked(const QString& caption);
  void PulsarItemMenuClick(QAction* item);
  void Salir1Click();
  // The process was asked to end (SIGINT, SIGTERM): closes without the close question,
  // discarding every pending edit.
  void CloseAtTermination();
  // True when the key ran an action of the linked action manager.
  bool FormShortCut(const QKeyEvent& key);
  void Timer1Timer();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Enter's "next control": the next one in tab order, but from a module's last control back to
  // its first, so walking a page with Enter stays on it.
  void FocusNextControl();
  void CreateControls();
  void CreateActionBar();
  void CreateStatusBar();
  void CreateMenu();
  void InstallMainWindowAccess();
  void ClearMainWindowAccess();
  void InitStatusBar();
  void ReadSettings();
  void BuildModuleNavigation();
  void SetCaptionByRule();
  void SwitchFromCaption(const QString& caption);
  void FormClose();
  QAction* ActionForKey(const QKeyEvent& key) const;
  bool IsDisabledActionKey(const QKeyEvent& key) const;
  // Runs show (a registry switch) under the drawing lock, then highlights the category button
  // of the module shown, whether the switch succeeded or not.
  void SwitchModule(const std::function<void()>& show);
  void HighlightShownModule();

  std::optional<MainMenus> menus_;
  WindowGeometry* geometry_ = nullptr;
  bool closingAtTermination_ = false;
  MenuBarKeys menuBarKeys_;
};

// The caption without its first "&"; empty for a caption of blanks and control characters only.
QString RemoveFirstAmpersand(const QString& caption);
// The status bar clock: "dd-MM-yyyy  hh:mm:ss", upper-cased.
QString ClockText(const QDateTime& moment);
