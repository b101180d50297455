/*
 * Builds a column of captions and data-bound edits at fixed pixel positions, then links the edits
 * for the Tab key and colours the key one. Rows are 27 pixels apart, each caption 3 below the top
 * of its edit.
 */
#include "modules/EmployeeFields.h"

#include "modules/RecordPageControls.h"
#include "toolkit/ui/DatePicker.h"

void TEmployeeFields::BuildEmployeeFields(QWidget* parent, DataSource* source) {
  lab1 = MakeRecordLabel(parent, "lab1", QStringLiteral("Código"), 49, 64);
  lab2 = MakeRecordLabel(parent, "lab2", QStringLiteral("Nombre"), 47, 91);
  lab3 = MakeRecordLabel(parent, "lab3", QStringLiteral("Apellido"), 49, 118);
  lab4 = MakeRecordLabel(parent, "lab4", QStringLiteral("F. Nacimiento"), 47, 145);
  lab5 = MakeRecordLabel(parent, "lab5", QStringLiteral("Ext. Telefono"), 49, 172);
  lab6 = MakeRecordLabel(parent, "lab6", QStringLiteral("Salario"), 49, 199);

  // Created in tab order.
  const auto edit = [&](const char* name, const char* column, int top, int width) {
    // The left edge, 128, is shared; only top and width vary by field.
    return MakeRecordEdit(parent, source, name, QLatin1String(column), 128, top, width);
  };
  fieldEMPNO = edit("fieldEMPNO", "EMPNO", 61, 57);
  fieldFIRSTNAME = edit("fieldFIRSTNAME", "FIRSTNAME", 88, 121);
  fieldLASTNAME = edit("fieldLASTNAME", "LASTNAME", 115, 121);
  fieldHIREDATE = edit("fieldHIREDATE", "HIREDATE", 142, 81);
  DatePicker::Attach(fieldHIREDATE);  // its button sits right of the edit, outside its width
  fieldPHONEEXT = edit("fieldPHONEEXT", "PHONEEXT", 169, 57);
  fieldSALARY = edit("fieldSALARY", "SALARY", 196, 57);

  // EmployeeEdits reads the members, so this must follow all six assignments; earlier it would
  // hand null pointers to the tab chain.
  const QList<DBEdit*> edits = EmployeeEdits();
  ChainTabOrder(QList<QWidget*>(edits.begin(), edits.end()));
  MarkAsKeyEdit(fieldEMPNO);
}

// This order decides how Tab moves, so a new edit must be added here too.
QList<DBEdit*> TEmployeeFields::EmployeeEdits() const {
  return {fieldEMPNO, fieldFIRSTNAME, fieldLASTNAME, fieldHIREDATE, fieldPHONEEXT, fieldSALARY};
}
