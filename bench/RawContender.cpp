// The limit: what a minimal dataset on the OO API costs, with nothing on top.

#include <memory>
#include <stdexcept>

#include "bench/Contender.h"
#include "bench/Measuring.h"
#include "bench/RawFirebird.h"

namespace {

// Bounds one Fetch() call only; Fetch() takes its rows one by one, so this sets how often the loop
// checks AtEnd().
constexpr int kFetchBatch = 1000;

// One cursor, prepared in the constructor, serves every reading figure but the first screen.
// Execute() rewinds it and drops its rows, so each figure starts from an empty arena.
class RawContender : public Contender {
 public:
  explicit RawContender(const QString& path)
      : session_(path.toLocal8Bit().toStdString()), table_(session_, kEmployeeQuery) {}

  double OpenFirstScreen(int rows) override {
    std::unique_ptr<RawCursor> cursor;
    Stopwatch watch;
    // A new cursor instead of table_, so that preparing the statement counts as part of opening.
    cursor = std::make_unique<RawCursor>(session_, kEmployeeQuery);
    cursor->Execute();
    cursor->Fetch(rows);
    // The same work as the others: a grid reads the values it shows.
    for (int row = 0; row < cursor->RowCount(); ++row) {
      for (unsigned column = 0; column < cursor->ColumnCount(); ++column)
        cursor->ValueAt(row, column);
    }
    const double seconds = watch.Seconds();
    if (cursor->RowCount() != rows) throw std::runtime_error("first screen incomplete");
    return seconds;
  }

  double FetchAll(qint64& fetched) override {
    table_.Execute();
    Stopwatch watch;
    while (!table_.AtEnd()) table_.Fetch(kFetchBatch);
    const double seconds = watch.Seconds();
    fetched = table_.RowCount();
    table_.ReleaseRows();
    return seconds;
  }

  double LocateEmpNo(int empNo) override {
    table_.Execute();
    Stopwatch watch;
    for (int row = 0;; ++row) {
      // The scan holds exactly the rows it has looked at: at row 41 with 41 rows kept, one more is
      // fetched, and zero fetched means the end.
      if (row == table_.RowCount() && table_.Fetch(1) == 0) {
        throw std::runtime_error("EMPNO not found");
      }
      if (table_.IntegerAt(row, 0) == empNo) break;
    }
    const double seconds = watch.Seconds();
    table_.ReleaseRows();
    return seconds;
  }

  double RefreshAt(int row) override {
    table_.Execute();
    table_.Fetch(row + 1);
    const qint64 empNo = table_.IntegerAt(row, 0);
    Stopwatch watch;
    table_.Execute();
    table_.Fetch(row + 1);
    const double seconds = watch.Seconds();
    // The count is tested first, so IntegerAt() is not asked for a row that the second fetch
    // failed to bring.
    if (table_.RowCount() != row + 1 || table_.IntegerAt(row, 0) != empNo) {
      throw std::runtime_error("refresh lost the row");
    }
    table_.ReleaseRows();
    return seconds;
  }

  double PostSalary(int empNo, double salary) override {
    Stopwatch watch;
    // Only the first post pays for the prepare; later ones reuse the statement, and a best of
    // several runs shows their cost.
    if (!update_) update_ = std::make_unique<RawSalaryUpdate>(session_);
    update_->Execute(empNo, salary);
    session_.CommitRetaining();
    return watch.Seconds();
  }

  MemoryFigure MeasureMemory() override {
    MemoryFigure figure;
    table_.Execute();
    // Read after Execute(), when the arena is empty; the rows stay in it until after the second
    // reading.
    figure.bytesBefore = ResidentBytes();
    while (!table_.AtEnd()) table_.Fetch(kFetchBatch);
    figure.bytesAfter = ResidentBytes();
    figure.rows = table_.RowCount();
    return figure;
  }

 private:
  // Declared first so that it is destroyed last: the cursor and the update below hold a reference
  // to it.
  RawSession session_;
  RawCursor table_;
  std::unique_ptr<RawSalaryUpdate> update_;
};

}  // namespace

std::unique_ptr<Contender> MakeRawContender(const QString& databasePath) {
  return std::make_unique<RawContender>(databasePath);
}
