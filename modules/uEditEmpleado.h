#pragma once
// The employee record module "Ficha_empleado": one employee added or modified on its own page,
// opened by the employee browser with [EMPNO, mode, browser's dataset]. Owns its widgets and
// its data module; does not own the actions it binds nor the browser's dataset.

#include <QLabel>
#include <QToolButton>
#include <memory>
#include <optional>

#include "framework/CustomModule.h"
#include "modules/EmployeeFields.h"
#include "toolkit/ui/DBEdit.h"

class Dataset;
class TdmEditEmpleados;

// The three parameters as the module understands them; missing or null ones stay empty.
struct TFichaEmpleadoParams {
  std::optional<qint32> EmpNo;
  quint8 Mode;
  Dataset* SourceDataSet;
};
// Raises a Spanish Exception for a number that is not an integer.
TFichaEmpleadoParams ConvertFichaEmpleadoParams(const TModuleParams& params);

class TwndFichaEmpleados : public TfrmCustomModule, public TEmployeeFields {
  Q_OBJECT
 public:
  explicit TwndFichaEmpleados(QWidget* parent = nullptr);
  ~TwndFichaEmpleados() override;

  void Cancelar(QObject* sender) override;
  void Guardar(QObject* sender) override;
  void BindActions() override;
  void CreateWithParams(const TModuleParams& params) override;
  void SetParams(const TModuleParams& params) override;
  bool HasPendingChanges() override;
  void UpdateActionStates() override;
  // The key edit, first in tab order.
  void FocusFirstControl() override;
  // Back to the employee browser.
  virtual void Volver();

  TdmEditEmpleados* DataModule() const { return dmEditEmpleados_.get(); }

  // lab1..lab6 and fieldEMPNO..fieldSALARY come from TEmployeeFields.
  QToolButton* spbVolver;

 protected:
  // Each opening shows the module anew: the user starts typing in the key edit.
  void showEvent(QShowEvent* event) override;

 private:
  // The key-down handler of the six edits: Enter moves on as Tab does.
  void GeneralTeclaEnter(QKeyEvent* key);
  void spbVolverClick();
  // Steps shared by the first and every later opening: parameters, row, data source.
  void OpenFromParams(const TModuleParams& params);

  std::unique_ptr<TdmEditEmpleados> dmEditEmpleados_;
};
