#pragma once
// The six EMPLOYEE captions and edits as the employee browser's record page and the employee
// record module both lay them out. A base of those frames; the widgets belong to the parent
// they are built on.

#include <QLabel>
#include <QList>

#include "toolkit/ui/DBEdit.h"

struct TEmployeeFields {
  QLabel* lab1 = nullptr;
  QLabel* lab2 = nullptr;
  QLabel* lab3 = nullptr;
  QLabel* lab4 = nullptr;
  QLabel* lab5 = nullptr;
  QLabel* lab6 = nullptr;
  DBEdit* fieldEMPNO = nullptr;
  DBEdit* fieldFIRSTNAME = nullptr;
  DBEdit* fieldLASTNAME = nullptr;
  DBEdit* fieldHIREDATE = nullptr;
  DBEdit* fieldPHONEEXT = nullptr;
  DBEdit* fieldSALARY = nullptr;

  // Makes the twelve widgets on parent, the edits bound to source, in tab order, the key edit
  // (EMPNO) marked. Key handling is left to the frame.
  void BuildEmployeeFields(QWidget* parent, DataSource* source);
  // The six edits in tab order.
  QList<DBEdit*> EmployeeEdits() const;
};
