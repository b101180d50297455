#pragma once
// The application actions data module: the shared image list, the user and computer names,
// indexed access to the linked action manager's actions, and the execute hook that routes
// every executed action to the active module's frame. Does not own the action manager.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "framework/ActionManager.h"

// Action indexes, fixed by their order in the manager.
enum ActionIndex {
  kAcAlta = 0,
  kAcModificar = 1,
  kAcEliminar = 2,
  kAcGuardar = 3,
  kAcCancelar = 4,
  kAcPrimero = 5,
  kAcAnterior = 6,
  kAcPosterior = 7,
  kAcUltimo = 8,
};

class TdmAppActions : public QObject {
  Q_OBJECT
 public:
  explicit TdmAppActions(QObject* parent = nullptr);
  ~TdmAppActions() override;

  // 12 images, 16 x 16, transparent background (index table in the images' resource).
  const QList<QIcon>& BarManagerImages() const { return images_; }

  TActionManager* ActionManager() const { return manager_; }
  void SetActionManager(TActionManager* manager);  // link (installs hook and empty handlers)

  QString UserName() const { return userName_; }
  QString ComputerName() const { return computerName_; }

  // Both raise "No es valida la referencia al manejador de acciones" before the link.
  int ActionCount() const;
  QAction* ActionByIndex(int index) const;

  void ActionManagerExecute(QAction* action, bool& handled);
  void AssignEmptyHandlers();
  void EmptyExecute(QAction* sender);

  // Logon user name (at most 20 characters, else empty) and machine name (at most 15, else
  // empty), as read from the system, before upper-casing.
  static QString ReadUserName();
  static QString ReadComputerName();
  // The length rule of both: name itself when it has at most maxLength characters, else empty.
  static QString NameWithinLimit(const QString& name, int maxLength);
  static constexpr int kMaxUserNameLength = 20;
  static constexpr int kMaxComputerNameLength = 15;
  // Upper-cases a to z only.
  static QString UpperAscii(const QString& text);

 private:
  QList<QIcon> images_;
  QPointer<TActionManager> manager_;
  QString userName_;
  QString computerName_;
};

// The single actions data module; created on the spot when it does not exist yet.
TdmAppActions* AppActions();
// Start-up registers the instance it created (and nullptr when destroying it).
void SetAppActionsInstance(TdmAppActions* instance);
