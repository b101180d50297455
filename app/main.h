#pragma once
// The main window: action bar, category buttons, category menus, working area and status bar.
// Owns its controls and its action manager (Qt children); the module frames shown in the
// working area belong to the module registry.

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

#include "app/MenuAccelerators.h"
#include "app/VersionInfo.h"
#include "framework/ModuleParams.h"

class CategoryButtons;
class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class TActionManager;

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
  QToolBar* BarraDeAcciones;
  QMenu* BarraDeAccionesMenu;  // the action bar's context menu
  QStatusBar* BarraEstado;
  QList<QLabel*> BarraEstadoPanels;
  QWidget* Panel1;
  QWidget* Panel2;
  CategoryButtons* ctaBtns;
  QSplitter* Splitter1;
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
  bool event(QEvent* event) override;

 private:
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
  void SetOuterWidth(int width);
  void SetOuterHeight(int height);
  QAction* ActionForKey(const QKeyEvent& key) const;
  bool IsDisabledActionKey(const QKeyEvent& key) const;
  // The action bar's context menu at a global position, when it has a visible entry.
  void PopupActionBarMenu(const QPoint& at);
  // Runs show (a registry switch) under the drawing lock, then highlights the category button
  // of the module shown, whether the switch succeeded or not.
  void SwitchModule(const std::function<void()>& show);
  void HighlightShownModule();

  QMenu* AddTopLevelMenu(const QString& caption);
  QMenu* FindTopLevelMenu(const QString& categoryName) const;

  MenuAccelerators menuBarAccelerators_;
  // The top-level menus in menu-bar order ("&Archivo" first) and each one's access keys.
  QList<QMenu*> topMenus_;
  QList<MenuAccelerators> topMenuAccelerators_;
  // The outer size asked for at construction, applied again once the window manager has framed
  // the window (before that the frame's size is unknown).
  std::optional<QSize> pendingOuterSize_;
  bool closingAtTermination_ = false;
};

// The caption without its first "&"; empty for a caption of blanks and control characters only.
QString RemoveFirstAmpersand(const QString& caption);
// The status bar clock: "dd-MM-yyyy  hh:mm:ss", upper-cased.
QString ClockText(const QDateTime& moment);
