#pragma once
// How a browser opens a record, in one place. The open modes are shared by every browser (its
// own record page opens by them too). For the employee browser and the employee record
// module: the modules' names, the browser's category, the key column and the three
// parameters the record module is opened with; both sides build and read them through here,
// so that a change to any of these is one change.
//
// The employee record module's parameters, in this order: [employee number (null: none), open mode,
// the browser's dataset]. The record module brings that dataset up to date after a save or a
// delete.

#include <QVariant>

#include "framework/ModuleParams.h"

class Dataset;

// What a record is opened for; any other value only shows it.
enum RecordOpenMode : quint8 { kOpenInsert = 0, kOpenEdit = 1, kOpenDelete = 2 };

namespace employee_record {

// (Functions rather than constants: the modules register themselves while the program's
// statics are still being made.)

// The browser, as registered and as the record module goes back to it, and its category.
inline QString BrowserModule() {
  return QStringLiteral("Employee");
}
inline QString BrowserCategory() {
  return QStringLiteral("Tablas");
}
// The record module as registered, and the spelling the browser asks the registry for: the
// registry's lookup ignores case.
inline QString RecordModule() {
  return QStringLiteral("Ficha_empleado");
}
inline QString RecordModuleAskedAs() {
  return QStringLiteral("Ficha_Empleado");
}
// The key column: the number the browser hands over and the record module finds the
// browser's row by after a save.
inline QString KeyColumn() {
  return QStringLiteral("EMPNO");
}

// The places of the three parameters.
enum Param : int { kEmpNoParam = 0, kModeParam = 1, kSourceParam = 2, kParamCount = 3 };

// The parameters for opening the record module on an employee (a null number: none).
TModuleParams MakeParams(const QVariant& empNo, quint8 mode, Dataset* source);

}  // namespace employee_record
