#pragma once
// One way of reading and changing EMPLOYEE that the benchmark measures. Each contender owns its
// own connection to the benchmark database; the make functions hand out sole ownership.
//
// The timed calls do their untimed preparation themselves and return the seconds the measured
// part took; they throw when the work did not give the expected result.

#include <QString>
#include <cmath>
#include <memory>

// What every contender reads: the whole table in key order.
inline constexpr char kEmployeeQuery[] = "SELECT * FROM EMPLOYEE ORDER BY EMPNO";

struct MemoryFigure {
  qint64 rows = 0;
  qint64 bytesBefore = 0;    // resident memory with the table open, before fetching the rest
  qint64 bytesAfter = 0;     // resident memory with every row fetched
  double seconds = NAN;      // the whole read, where it is timed
  double longestStep = NAN;  // the longest single step of it
  double secondsDown = NAN;  // where it scrolls down and back: the way down alone
  double longestDown = NAN;
  // Where it scrolls back: the most statements one step back ran (a round trip each through
  // a server), and all of them.
  qint64 mostStatementsBack = 0;
  qint64 statementsBack = 0;
};

class Contender {
 public:
  virtual ~Contender() = default;

  // Opens the table and makes its first `rows` rows available, as a grid's first screen.
  virtual double OpenFirstScreen(int rows) = 0;
  // With the table freshly open: fetches every row; `fetched` gets the row count.
  virtual double FetchAll(qint64& fetched) = 0;
  // With the table freshly open: finds the row holding EMPNO = empNo.
  virtual double LocateEmpNo(int empNo) = 0;
  // With the table open and row `row` current: reads the table again, back on that row.
  virtual double RefreshAt(int row) = 0;
  // Sets SALARY of the employee with EMPNO = empNo and commits, keeping the transaction.
  virtual double PostSalary(int empNo, double salary) = 0;
  // Opens the table and fetches every row, reading the resident memory around the fetch.
  virtual MemoryFigure MeasureMemory() = 0;

  // What only our dataset is measured on, each against the raw fetch of every row; the others
  // have no dataset with a current row to move. NaN when not measured.
  // With the table freshly open: moves to the last row.
  virtual double Last() { return NAN; }
  // With the table open (first screen): changes SALARY of the employee empNo, as the record
  // module does: its own dataset posts and commits, then the browser's dataset is read again
  // and put back on the employee.
  virtual double PostThroughRecordModule(int empNo, double salary) {
    (void)empNo;
    (void)salary;
    return NAN;
  }
  // Opens the table, reading the resident memory around a move to the last row.
  virtual MemoryFigure MeasureMemoryAfterLast() { return {}; }
  // Opens the table and pages down to its last row as a grid does, the current row going
  // along, reading the resident memory around it and timing each page.
  virtual MemoryFigure MeasureMemoryScrolling() { return {}; }
};

std::unique_ptr<Contender> MakeRawContender(const QString& databasePath);
std::unique_ptr<Contender> MakeOursContender(const QString& databasePath);
std::unique_ptr<Contender> MakeQtContender(const QString& databasePath);
