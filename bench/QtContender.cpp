// What a user would pick instead: QSqlQueryModel on Qt's own Firebird driver (QIBASE).

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <memory>
#include <stdexcept>

#include "bench/Contender.h"
#include "bench/Measuring.h"

namespace {

// Every handle is looked up by this name, so only one QtContender can exist at a time: adding a
// second connection under the same name would replace the first.
const QString kConnectionName = QStringLiteral("dataset_bench_qt");

[[noreturn]] void Fail(const QString& what, const QSqlError& error) {
  throw std::runtime_error((what + ": " + error.text()).toStdString());
}

// Each reading method builds its own QSqlQueryModel on the one named connection, so no rows carry
// over from one figure to the next. The loops pair rowCount() with canFetchMore() because the
// count covers only the rows fetched so far.
class QtContender : public Contender {
 public:
  explicit QtContender(const QString& path) {
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), kConnectionName);
    database.setDatabaseName(path);
    database.setUserName(QStringLiteral("SYSDBA"));
    database.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!database.open()) {
      const QSqlError error = database.lastError();
      // removeDatabase() expects no live handle to the connection, so the local one is emptied
      // first; the error was copied out before that.
      database = QSqlDatabase();
      QSqlDatabase::removeDatabase(kConnectionName);
      Fail("QIBASE open", error);
    }
  }

  ~QtContender() override {
    {
      // The inner scope destroys this handle before removeDatabase() runs.
      QSqlDatabase database = Database();
      database.close();
    }
    QSqlDatabase::removeDatabase(kConnectionName);
  }

  // The timed part holds the model's construction, the select, the fetches and the reading of each
  // shown cell. The model is destroyed only after the time has been taken.
  double OpenFirstScreen(int rows) override {
    std::unique_ptr<QSqlQueryModel> model;
    Stopwatch watch;
    model = std::make_unique<QSqlQueryModel>();
    Open(*model);
    while (model->rowCount() < rows && model->canFetchMore()) model->fetchMore();
    // A grid reads the values it shows (formatting them is the view's part).
    for (int row = 0; row < rows && row < model->rowCount(); ++row) {
      for (int column = 0; column < model->columnCount(); ++column) {
        model->data(model->index(row, column));
      }
    }
    const double seconds = watch.Seconds();
    if (model->rowCount() < rows) throw std::runtime_error("first screen incomplete");
    return seconds;
  }

  double FetchAll(qint64& fetched) override {
    QSqlQueryModel model;
    // The select runs before the watch starts, so its execution, and whatever rows setQuery()
    // brings itself, stay out of the figure.
    Open(model);
    Stopwatch watch;
    while (model.canFetchMore()) model.fetchMore();
    const double seconds = watch.Seconds();
    fetched = model.rowCount();
    return seconds;
  }

  // Scans the rows in query order, comparing column 0 with empNo and fetching another batch only
  // when the scan passes the last held row.
  double LocateEmpNo(int empNo) override {
    QSqlQueryModel model;
    Open(model);
    Stopwatch watch;
    for (int row = 0;; ++row) {
      while (row >= model.rowCount()) {
        if (!model.canFetchMore()) throw std::runtime_error("EMPNO not found");
        model.fetchMore();
      }
      if (model.data(model.index(row, 0)).toInt() == empNo) break;
    }
    return watch.Seconds();
  }

  // The first pass, untimed, only learns which EMPNO sits at the row. The timed refresh is the
  // whole select again plus the fetches down to that row.
  double RefreshAt(int row) override {
    QSqlQueryModel model;
    Open(model);
    FetchTo(model, row);
    const QVariant empNo = model.data(model.index(row, 0));
    Stopwatch watch;
    Open(model);
    FetchTo(model, row);
    const double seconds = watch.Seconds();
    if (model.data(model.index(row, 0)) != empNo) throw std::runtime_error("refresh lost the row");
    return seconds;
  }

  double PostSalary(int empNo, double salary) override {
    QSqlDatabase database = Database();
    Stopwatch watch;
    if (!database.transaction()) Fail("QIBASE transaction", database.lastError());
    QSqlQuery update(database);
    if (!update.prepare(QStringLiteral("update EMPLOYEE set SALARY = ? where EMPNO = ?"))) {
      Fail("QIBASE prepare", update.lastError());
    }
    update.addBindValue(salary);
    update.addBindValue(empNo);
    if (!update.exec()) Fail("QIBASE update", update.lastError());
    if (!database.commit()) Fail("QIBASE commit", database.lastError());
    const double seconds = watch.Seconds();
    // Checked after the commit and outside the timing: an update that matches no row is not an SQL
    // error, so only the count shows it.
    if (update.numRowsAffected() != 1) throw std::runtime_error("the update missed its row");
    return seconds;
  }

  MemoryFigure MeasureMemory() override {
    MemoryFigure figure;
    QSqlQueryModel model;
    Open(model);
    // Taken with the select already open, so the growth is that of the fetch loop; the model is
    // still alive at the second reading.
    figure.bytesBefore = ResidentBytes();
    while (model.canFetchMore()) model.fetchMore();
    figure.bytesAfter = ResidentBytes();
    figure.rows = model.rowCount();
    return figure;
  }

 private:
  // The false keeps the lookup from opening a closed connection by itself.
  static QSqlDatabase Database() { return QSqlDatabase::database(kConnectionName, false); }

  void Open(QSqlQueryModel& model) {
    model.setQuery(QString::fromLatin1(kEmployeeQuery), Database());
    // setQuery() returns nothing, so a failed select shows only in lastError().
    if (model.lastError().isValid()) Fail("QIBASE select", model.lastError());
  }

  // The row is zero-based: row 10000 needs 10001 fetched rows, hence the <= in both tests.
  static void FetchTo(QSqlQueryModel& model, int row) {
    while (model.rowCount() <= row && model.canFetchMore()) model.fetchMore();
    if (model.rowCount() <= row) throw std::runtime_error("the table has fewer rows");
  }
};

}  // namespace

std::unique_ptr<Contender> MakeQtContender(const QString& databasePath) {
  return std::make_unique<QtContender>(databasePath);
}
