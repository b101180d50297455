#pragma once
// The statements of the one-employee dataset tblEmpleado of the employee record module: the
// module's own knowledge of EMPLOYEE. Also read by the tests that save through it.

#include <QStringList>

inline QStringList EmpleadoSelectSQL() {
  return {
      "select * from EMPLOYEE",
      "where EMPNO = :EMPNO",
  };
}

inline QStringList EmpleadoInsertSQL() {
  return {
      "insert into EMPLOYEE",
      "  (EMPNO, FIRSTNAME, HIREDATE, LASTNAME, PHONEEXT, SALARY)",
      "values",
      "  (:EMPNO, :FIRSTNAME, :HIREDATE, :LASTNAME, :PHONEEXT, :SALARY)",
  };
}

inline QStringList EmpleadoModifySQL() {
  return {
      "update EMPLOYEE",
      "set",
      "  EMPNO = :EMPNO,",
      "  FIRSTNAME = :FIRSTNAME,",
      "  HIREDATE = :HIREDATE,",
      "  LASTNAME = :LASTNAME,",
      "  PHONEEXT = :PHONEEXT,",
      "  SALARY = :SALARY",
      "where",
      "  EMPNO = :OLD_EMPNO",
  };
}

inline QStringList EmpleadoDeleteSQL() {
  return {
      "delete from EMPLOYEE",
      "where",
      "  EMPNO = :OLD_EMPNO",
  };
}

inline QStringList EmpleadoRefreshSQL() {
  return {
      "Select ",     "  EMPNO,", "  LASTNAME,",    "  FIRSTNAME,", "  PHONEEXT,",
      "  HIREDATE,", "  SALARY", "from EMPLOYEE ", "where",        "  EMPNO = :EMPNO",
  };
}
