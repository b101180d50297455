#pragma once
// The employee browser "Employee": EMPLOYEE in a grid and on a record page; adding and
// modifying go to the employee record module, opened with [EMPNO, mode, this dataset]. Owns
// its widgets and its data module; does not own the actions nor the record module.
//
// Cancelar keeps the base behaviour: it discards the browser's own pending edit (started by
// typing on the record page) and stays on the browser.

#include "modules/EmployeeFields.h"
#include "modules/TableBrowser.h"

class TwndEmpleados : public TTableBrowser, public TEmployeeFields {
  Q_OBJECT
 public:
  explicit TwndEmpleados(QWidget* parent = nullptr);
  ~TwndEmpleados() override;

  void Alta(QObject* sender) override;
  void Modificar(QObject* sender) override;
  // Opens the record module on the current row; the mode is handed on to it.
  void ShowRecord(quint8 mode) override;

  QTabWidget* pgcEmpleados;
  DBGrid* rejillaEmpleados;
  // lab1..lab6 and fieldEMPNO..fieldSALARY come from TEmployeeFields, on the record page.

  void rejillaEmpleadosDblClick();
  void fieldSALARYKeyDown(QKeyEvent* key);

 protected:
  void LastControlKeyDown(QKeyEvent* key) override { fieldSALARYKeyDown(key); }
  std::unique_ptr<TTableDataModule> CreateDataModule() override;
  void btnVolverClick() override;
  void GridDblClick() override { rejillaEmpleadosDblClick(); }
};
