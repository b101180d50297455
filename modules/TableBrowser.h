#pragma once
// What the three table browsers share: a grid page and a record page over one dataset, the
// nine action bindings and their enabled states, the question before a deletion, and the Enter
// key on the record page. Owns its widgets (Qt children) and its data module (freed before the
// base frame goes); does not own the actions.

#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QTabWidget>
#include <functional>
#include <memory>

#include "framework/CustomModule.h"
#include "modules/BrowserLiveUpdates.h"
#include "modules/RecordPageControls.h"
#include "modules/TableDataModule.h"
#include "toolkit/ui/DBEdit.h"
#include "toolkit/ui/DBGrid.h"
#include "toolkit/ui/ErrorDisplay.h"

// How one browser names and sizes the parts every browser has.
struct TBrowserLayout {
  const char* FormName;
  QSize DesignSize;
  const char* PageControlName;
  QString GridPageCaption;
  const char* GridName;
  QPoint VolverPosition;
};

class TTableBrowser : public TfrmCustomModule {
  Q_OBJECT
 public:
  explicit TTableBrowser(const TBrowserLayout& layout, QWidget* parent = nullptr);
  ~TTableBrowser() override;

  void Eliminar(QObject* sender) override;
  // A refused post leaves the record as typed; the actions then follow it again.
  void Guardar(QObject* sender) override;
  void BindActions() override;
  void UpdateActionStates() override;
  // The grid on the grid page, the key edit on the record page.
  void FocusFirstControl() override;

  // The parts every browser has.
  QWidget* panHerramientas;
  QWidget* tabRejilla;
  QWidget* tabFicha;
  QPushButton* btnVolver;
  QTabWidget* PageControl() const { return pageControl_; }
  DBGrid* Grid() const { return grid_; }
  // The key column's edit: first in tab order, where the last field sends the focus back.
  QWidget* KeyEdit() const { return keyEdit_; }
  // Other users' commits shown as they happen; nullptr before the dataset opens.
  BrowserLiveUpdates* LiveUpdates() const { return live_; }

  static constexpr int kGridPage = 0;
  static constexpr int kRecordPage = 1;

 protected:
  // Makes the frame's data module. The frame keeps it, opens its dataset and shows it.
  virtual std::unique_ptr<TTableDataModule> CreateDataModule() = 0;
  // The data module CreateDataModule made, as its own type.
  template <class DataModule>
  DataModule* DataModuleAs() const {
    return static_cast<DataModule*>(dataModule_.get());
  }
  virtual void btnVolverClick() = 0;
  // Double-click anywhere on the grid, on a row or not.
  virtual void GridDblClick() = 0;

  void AfterCreate() override;

  // Enter moves the focus on as Tab does; the key still reaches the control.
  void GeneralTeclaEnter(QKeyEvent* key);
  // Enter on the record page's last control: offers to save a changed record, else goes back
  // to the key edit.
  void LastFieldKeyDown(QKeyEvent* key);
  // The key-down handler SetRecordTabOrder gives the last control (an edit or a picture), in
  // place of moving on: LastFieldKeyDown. A module whose handler has a name of its own
  // overrides this to run it.
  virtual void LastControlKeyDown(QKeyEvent* key) { LastFieldKeyDown(key); }
  void EmptyNCPaint(TfrmCustomModule* sender);

  // Record page controls at their designed positions, bound to dsGeneral. An edit's key-down
  // runs GeneralTeclaEnter; the last control's runs LastControlKeyDown instead, once
  // SetRecordTabOrder names it.
  QLabel* MakeLabel(const char* name, const QString& text, int left, int top);
  DBEdit* MakeEdit(const char* name, const QString& column, int left, int top, int width,
                   bool enterMovesOn = true);
  // The edit's key-down runs GeneralTeclaEnter.
  void EnterMovesOn(DBEdit* edit);
  // Runs handler for every key press of control (signal: its key-down signal), guarded.
  template <class Control, class Signal>
  QMetaObject::Connection OnKeyDown(Control* control, Signal signal,
                                    std::function<void(QKeyEvent*)> handler) {
    return connect(control, signal, this, [handler = std::move(handler)](QKeyEvent* key) {
      RunGuarded([&] { handler(key); });
    });
  }
  // A multi-line control where Enter moves on and adds no line break: walking through the
  // page with Enter must not change the text nor start an edit. Shift+Enter and Ctrl+Enter
  // still reach the control (a line break in a memo).
  void EnterOnlyMovesOn(QWidget* control);
  // The record page's tab order: controls in order, then btnVolver. The first one is the key
  // edit, painted money green when it is a line edit; the last one gets the last-field rule
  // (LastControlKeyDown on Enter) instead of moving on.
  void SetRecordTabOrder(const QList<QWidget*>& controls);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool EditingModified() const;
  void WireLastControl(QWidget* control);

  QTabWidget* pageControl_;
  // What the record page needs to keep its controls reachable; asked of the working area only
  // while that page is on show, so the grid page does not scroll for it.
  QSize recordPageMinimum_;
  DBGrid* grid_;
  QWidget* keyEdit_ = nullptr;
  QList<QObject*> enterOnlyMovesOn_;
  QHash<QObject*, QMetaObject::Connection> movesOn_;  // EnterMovesOn's, by edit
  std::unique_ptr<TTableDataModule> dataModule_;
  BrowserLiveUpdates* live_ = nullptr;  // Qt child, freed before the data module
};
