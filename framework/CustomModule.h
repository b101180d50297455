#pragma once
// The base frame of every module. A frame owns its action bindings, its data source and its
// child widgets; it does not own the actions.
//
// Two-phase creation: the constructor only builds widgets; the registry then calls Create()
// (binding list, names, the most-derived BindActions, then the module's own AfterCreate) or
// CreateWithParams(params), since a virtual call from a base constructor never reaches the
// derived class.

#include <QAction>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "framework/ModuleParams.h"
#include "toolkit/ui/DataSource.h"

class TfrmCustomModule;
using TActionHandler = std::function<void(QObject* sender)>;
using TNotifyEvent = std::function<void(TfrmCustomModule* sender)>;

struct TActionBinding {
  QAction* Action;  // not owned
  TActionHandler Handler;
};

class TfrmCustomModule : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmCustomModule(QWidget* parent = nullptr);
  ~TfrmCustomModule() override;

  // Ordinary construction, run by the registry right after the constructor.
  void Create();

  // The seventeen operations, in slot order.
  virtual void DoNCPaint();
  virtual void Alta(QObject* sender);
  virtual void Anterior(QObject* sender);
  virtual void Cancelar(QObject* sender);
  virtual void Eliminar(QObject* sender);
  virtual void Guardar(QObject* sender);
  virtual void Modificar(QObject* sender);
  virtual void Posterior(QObject* sender);
  virtual void Primero(QObject* sender);
  virtual void Ultimo(QObject* sender);
  virtual void BindActions();
  virtual void ShowRecord(quint8 mode);  // abstract in spirit: the base raises an error
  virtual void CreateWithParams(const TModuleParams& params);
  virtual void SetParams(const TModuleParams& params);
  virtual bool HasPendingChanges();
  virtual void UpdateActionStates();
  virtual void ShowBoundActions();

  // Puts the focus where the user starts working in the module; the registry calls it each
  // time the module becomes the active one. The base focuses the frame's first control in tab
  // order, or the frame itself when it has none.
  virtual void FocusFirstControl();

  void AddActionBinding(QAction* action, TActionHandler handler);
  TActionHandler FindActionBinding(QAction* action) const;
  bool HasActionBinding(QAction* action) const;
  // Writes a value still in one of the frame's data-aware edits into its record, as leaving
  // the edit would. A refused value raises the field's error with the focus back in that edit.
  void WritePendingValue();
  // Runs the bound handler (if any), then UpdateActionStates of the module active then: this
  // one, unless the handler switched the active module away from it. True when a handler was
  // set. The data events of the handler do not work the states out each (a save raises
  // several): they are worked out once, at the end, and also when the handler fails after
  // such an event.
  bool ExecuteAction(QAction* action);
  // Runs one user step that is no action (a key on the record page that saves, say) the same
  // way: the states once, after it, when its data events asked for them.
  void RunAsOneStep(const std::function<void()>& step);

  DataSource* dsGeneral() const { return dsGeneral_; }
  bool HasParams() const { return hasParams_; }
  QString ComputerName() const { return computerName_; }
  QString UserName() const { return userName_; }
  const QList<TActionBinding>& ActionBindings() const { return bindings_; }
  QString ModuleName() const { return moduleName_; }
  void SetModuleName(const QString& name) { moduleName_ = name; }

  TNotifyEvent OnDestroyNotify;
  TNotifyEvent OnNCPaint;

 protected:
  // The module's own construction steps (data module, dataset), after BindActions.
  virtual void AfterCreate() {}
  // Handlers of dsGeneral's two events; both ask for the action states (RequestActionStates).
  virtual void dsGeneralStateChange();
  virtual void dsGeneralDataChange(Field* field);
  // UpdateActionStates now, or once at the end of the user step running.
  void RequestActionStates();
  void setHasParams(bool on) { hasParams_ = on; }

 private:
  // Ends a step; when asked to, works out the states its events asked for.
  void FinishStep(bool update);

  DataSource* dsGeneral_;
  int stepDepth_ = 0;         // user steps running (an action's handler may run another)
  bool statesAsked_ = false;  // a data event of the step asked for the states
  bool hasParams_ = false;
  QString computerName_;
  QString userName_;
  QList<TActionBinding> bindings_;
  QString moduleName_;
};

// What the registry instantiates: a named factory of one frame class.
struct TFrameClass {
  const char* ClassName;
  TfrmCustomModule* (*Make)();
};

template <class Frame>
TFrameClass FrameClassOf(const char* className) {
  return {className, []() -> TfrmCustomModule* { return new Frame(); }};
}
