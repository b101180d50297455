// Our data layer: a TableDataset over EMPLOYEE, used the way the program's grids and forms use it.

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "bench/Contender.h"
#include "bench/Measuring.h"
#include "bench/OurSession.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/SqlDataset.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/StatementTally.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/db/Transaction.h"

namespace {

class OursContender : public Contender {
 public:
  explicit OursContender(const QString& path) : session_(path) { table_ = NewTable(); }

  // A fresh dataset, as a module creates one. Its open finds the table's columns and key with
  // the connection, which read them from the system tables for the first dataset on the table.
  double OpenFirstScreen(int rows) override {
    std::unique_ptr<TableDataset> table;
    Stopwatch watch;
    table = NewTable();
    table->Open();
    while (table->RowCount() < rows && table->CanFetchMore()) {
      table->FetchMore(rows - table->RowCount());
    }
    // A grid reads the values it shows (formatting them is the view's part).
    for (int row = 0; row < rows && row < table->RowCount(); ++row) {
      for (int column = 0; column < table->FieldCount(); ++column) table->RowValue(row, column);
    }
    const double seconds = watch.Seconds();
    if (table->RowCount() < rows) throw std::runtime_error("first screen incomplete");
    return seconds;
  }

  // As a grid scrolled to the end would: batch after batch.
  double FetchAll(qint64& fetched) override {
    Reopen();
    Stopwatch watch;
    FetchEveryRow(*table_);
    const double seconds = watch.Seconds();
    fetched = table_->RowCount();
    table_->Close();
    return seconds;
  }

  double LocateEmpNo(int empNo) override {
    Reopen();
    Stopwatch watch;
    const bool found = table_->Locate("EMPNO", empNo);
    const double seconds = watch.Seconds();
    if (!found || table_->FieldByName("EMPNO").Value().toInt() != empNo) {
      throw std::runtime_error("Locate did not find the EMPNO");
    }
    table_->Close();
    return seconds;
  }

  double RefreshAt(int row) override {
    Reopen();
    while (table_->RowCount() <= row && table_->CanFetchMore()) {
      table_->FetchMore(row + 1 - table_->RowCount());
    }
    table_->MoveTo(row);
    const QVariant empNo = table_->FieldByName("EMPNO").Value();
    Stopwatch watch;
    table_->Refresh();
    const double seconds = watch.Seconds();
    // Far from the start the row numbers count from the rows read around the row.
    if (table_->FieldByName("EMPNO").Value() != empNo) {
      throw std::runtime_error("Refresh lost the position");
    }
    table_->Close();
    return seconds;
  }

  double PostSalary(int empNo, double salary) override {
    if (!table_->Active()) table_->Open();
    if (table_->IsEmpty() || table_->FieldByName("EMPNO").Value().toInt() != empNo) {
      if (!table_->Locate("EMPNO", empNo)) throw std::runtime_error("EMPNO not found");
    }
    Stopwatch watch;
    table_->Edit();
    table_->FieldByName("SALARY").SetValue(salary);
    table_->Post();
    transaction_.CommitRetaining();
    const double seconds = watch.Seconds();
    if (table_->FieldByName("SALARY").Value().toDouble() != salary) {
      throw std::runtime_error("the posted salary did not stay");
    }
    return seconds;
  }

  MemoryFigure MeasureMemory() override {
    MemoryFigure figure;
    Reopen();
    figure.bytesBefore = ResidentBytes();
    FetchEveryRow(*table_);
    figure.bytesAfter = ResidentBytes();
    figure.rows = table_->RowCount();
    return figure;
  }

  MemoryFigure MeasureMemoryScrolling() override {
    MemoryFigure figure;
    Reopen();
    // CORVANDEL_BENCH_ORDER: a column to order by (the grid's title clicked; "COLUMN desc":
    // clicked twice), down to the end and back; set CORVANDEL_BENCH_SCREEN: the screen alone
    // goes (scroll bar, wheel), the current row left on the first one.
    const QStringList ordered =
        qEnvironmentVariable("CORVANDEL_BENCH_ORDER").split(' ', Qt::SkipEmptyParts);
    const QString column = ordered.value(0);
    const bool descending = ordered.value(1).compare("desc", Qt::CaseInsensitive) == 0;
    const bool screenOnly = qEnvironmentVariableIsSet("CORVANDEL_BENCH_SCREEN");
    // CORVANDEL_BENCH_FROM_LAST: Ultimo instead of the way down (its figure is the "down" one),
    // then back: the rows before the last screen come back as the grid asks for them.
    const bool fromLast = qEnvironmentVariableIsSet("CORVANDEL_BENCH_FROM_LAST");
    // Measured from the table as opened: what the order costs (an engine sort's memory, the
    // rows or places it keeps) counts too.
    figure.bytesBefore = ResidentBytes();
    if (!column.isEmpty()) {
      table_->SetOrder({{column, descending}});
      // The click keeps the current row where the order puts it: down from the first row.
      table_->First();
    }
    qint64 seen = table_->RowCount();
    double longest = 0;
    // CORVANDEL_BENCH_SLOW_MS: each step longer than that is written to stderr.
    const int slowMs = qEnvironmentVariableIntValue("CORVANDEL_BENCH_SLOW_MS");
    auto noteStep = [&](const char* way, qint64 at, double seconds) {
      if (slowMs > 0 && seconds * 1000.0 > slowMs)
        std::fprintf(stderr, "%s step at row %lld: %.1f ms\n", way, static_cast<long long>(at),
                     seconds * 1000.0);
    };
    Stopwatch whole;
    if (fromLast) {
      const qint64 statementsBefore = StatementsRun();
      table_->Last();
      figure.mostStatementsBack = StatementsRun() - statementsBefore;
      figure.statementsBack = figure.mostStatementsBack;
      seen = table_->RowCount();
      longest = whole.Seconds();
      noteStep("last", seen, longest);
    }
    // A grid's batch of rows as its screen reaches the last ones, the current row moving on.
    while (!fromLast && table_->CanFetchMore()) {
      Stopwatch step;
      seen += table_->FetchMore(256);
      if (!screenOnly) table_->MoveTo(table_->RowCount() - 1);
      noteStep("down", seen, step.Seconds());
      longest = std::max(longest, step.Seconds());
    }
    figure.longestDown = longest;
    figure.secondsDown = whole.Seconds();
    if (fromLast) longest = 0;  // Ultimo is the "down" figure: the steps back stand alone
    if (screenOnly) {
      // The last row on the screen: the current one moved there by the user's click.
      table_->MoveTo(table_->RowCount() - 1);
    }
    if (!column.isEmpty()) {
      // And back up to the first row, as a grid reads the rows before its screen; the longest
      // step of either way.
      // CORVANDEL_BENCH_BACK_STEPS: only that many reads back.
      int steps = qEnvironmentVariableIntValue("CORVANDEL_BENCH_BACK_STEPS");
      if (steps <= 0) steps = INT_MAX;
      qint64 back = 0;
      while (table_->CanFetchBefore() && steps-- > 0) {
        Stopwatch step;
        const qint64 statementsBefore = StatementsRun();
        const int got = table_->FetchBefore(256);
        const qint64 statements = StatementsRun() - statementsBefore;
        figure.statementsBack += statements;
        figure.mostStatementsBack = std::max(figure.mostStatementsBack, statements);
        back += got;
        noteStep("back", back, step.Seconds());
        if (slowMs > 0 && back / 100000 != (back - got) / 100000)
          std::fprintf(stderr, "back %lld rows after %.1f s\n", static_cast<long long>(back),
                       whole.Seconds());
        longest = std::max(longest, step.Seconds());
      }
      seen += back;
      figure.seconds = whole.Seconds();
      figure.longestStep = longest;
      figure.bytesAfter = ResidentBytes();
      figure.rows = seen;
      return figure;
    }
    figure.seconds = whole.Seconds();
    figure.longestStep = longest;
    figure.bytesAfter = ResidentBytes();
    figure.rows = seen;
    if (table_->FieldByName("EMPNO").Value() != LastEmpNo())
      throw std::runtime_error("paging down did not reach the last employee");
    return figure;
  }

  double Last() override {
    Reopen();
    Stopwatch watch;
    table_->Last();
    const double seconds = watch.Seconds();
    if (!table_->Eof() || table_->FieldByName("EMPNO").Value() != LastEmpNo()) {
      throw std::runtime_error("Last did not reach the last employee");
    }
    table_->Close();
    return seconds;
  }

  double PostThroughRecordModule(int empNo, double salary) override {
    if (!table_->Active()) table_->Open();
    // The record module's own dataset and transaction, with its statements.
    Transaction own;
    own.SetDefaultDatabase(&database_);
    own.SetParams({"read_committed", "rec_version", "nowait"});
    SqlDataset employee;
    employee.SetDatabase(&database_);
    employee.SetTransaction(&own);
    employee.SetSelectSQL({"select * from EMPLOYEE", "where EMPNO = :EMPNO"});
    employee.SetModifySQL(
        {"update EMPLOYEE", "set", "  SALARY = :SALARY", "where", "  EMPNO = :OLD_EMPNO"});
    employee.SetRefreshSQL(
        {"Select ", "  EMPNO,", "  SALARY", "from EMPLOYEE ", "where", "  EMPNO = :EMPNO"});
    employee.AfterPost = [&](Dataset&) {
      transaction_.RollbackRetaining();
      own.CommitRetaining();
      table_->Refresh();
      table_->Locate("EMPNO", empNo);
    };
    employee.SetParam(0, empNo);
    employee.Open();
    employee.Edit();
    employee.FieldByName("SALARY").SetValue(salary);
    Stopwatch watch;
    employee.Post();
    const double seconds = watch.Seconds();
    if (table_->FieldByName("EMPNO").Value().toInt() != empNo ||
        table_->FieldByName("SALARY").Value().toDouble() != salary) {
      throw std::runtime_error("the browser did not come back to the posted employee");
    }
    employee.Close();
    own.Commit();
    return seconds;
  }

  MemoryFigure MeasureMemoryAfterLast() override {
    MemoryFigure figure;
    Reopen();
    while (table_->RowCount() < 50 && table_->CanFetchMore()) table_->FetchMore(50);
    figure.bytesBefore = ResidentBytes();
    table_->Last();
    figure.bytesAfter = ResidentBytes();
    figure.rows = table_->RowCount();
    return figure;
  }

 private:
  std::unique_ptr<TableDataset> NewTable() { return session_.NewEmployees(); }

  static void FetchEveryRow(Dataset& table) {
    while (table.CanFetchMore()) table.FetchMore(4096);
  }

  int LastEmpNo() {
    if (lastEmpNo_ == 0) {
      Statement last(database_, transaction_, "select max(EMPNO) from EMPLOYEE");
      last.Execute();
      if (last.Fetch()) lastEmpNo_ = last.ColumnValue(0).toInt();
    }
    return lastEmpNo_;
  }

  void Reopen() {
    table_->Close();
    table_->Open();
  }

  OurSession session_;  // outlives the table
  Database& database_ = session_.database;
  Transaction& transaction_ = session_.transaction;
  std::unique_ptr<TableDataset> table_;
  int lastEmpNo_ = 0;
};

}  // namespace

std::unique_ptr<Contender> MakeOursContender(const QString& databasePath) {
  return std::make_unique<OursContender>(databasePath);
}
