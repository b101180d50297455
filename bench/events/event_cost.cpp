// What the change events cost per commit through a server: LISTENERS connections listen for
// EMPLOYEE's change event (as that many desktops with the employee browser open would), one
// more commits COMMITS one-row updates, each waited for until every listener has it. Prints
// the server's CPU time and the bytes on this process's connections per commit; run it with 0
// and with 8 listeners and compare.
//
//   event_cost DATABASENAME SERVER_PID LISTENERS COMMITS   (password in ISC_PASSWORD)

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>
#include <vector>

#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseEvents.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/Transaction.h"

namespace {

// User and system CPU seconds of a process so far.
double CpuSeconds(const QString& pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QString text = QString::fromLatin1(stat.readAll());
  const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(' ');
  return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Bytes sent and received so far on every TCP socket of this process.
quint64 SocketBytes() {
  quint64 total = 0;
  for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot)) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd.toInt(), IPPROTO_TCP, TCP_INFO, &info, &length) == 0)
      total += info.tcpi_bytes_acked + info.tcpi_bytes_received;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "uso: event_cost DATABASENAME PID_SERVIDOR OYENTES COMMITS\n");
    return 2;
  }
  const QString name = QString::fromLocal8Bit(argv[1]);
  const QString serverPid = QString::fromLocal8Bit(argv[2]);
  const int listeners = atoi(argv[3]);
  const int commits = atoi(argv[4]);
  const QString event = QStringLiteral("EMPLOYEE_CAMBIOS");
  int result = 0;
  {
    std::vector<std::unique_ptr<Database>> desks;
    std::vector<int> heard(static_cast<size_t>(listeners), 0);
    for (int i = 0; i < listeners; ++i) {
      desks.push_back(std::make_unique<Database>());
      Database* db = desks.back().get();
      db->SetDatabaseName(name);
      db->Open();
      DatabaseEvents* events = DatabaseEvents::Of(db);
      QObject::connect(events, &DatabaseEvents::Posted,
                       [&heard, i](const QString&, int count) { heard[size_t(i)] += count; });
      events->Listen(event);
    }
    Database writer;
    writer.SetDatabaseName(name);
    Transaction transaction;
    transaction.SetDefaultDatabase(&writer);
    Statement update(writer, transaction,
                     QStringLiteral("update EMPLOYEE set SALARY = SALARY where EMPNO = 2"));
    // The first deliveries (the counts so far) come before the measure starts.
    QDeadlineTimer settle(2000);
    while (!settle.hasExpired()) app.processEvents(QEventLoop::AllEvents, 50);

    const double cpu0 = CpuSeconds(serverPid);
    const quint64 bytes0 = SocketBytes();
    for (int c = 1; c <= commits; ++c) {
      update.Execute();
      transaction.CommitRetaining();
      QDeadlineTimer deadline(10000);
      bool all = false;
      while (!all && !deadline.hasExpired()) {
        all = true;
        for (int h : heard) all = all && h >= c;
        if (!all) app.processEvents(QEventLoop::WaitForMoreEvents, 20);
      }
      if (!all) {
        std::fprintf(stderr, "commit %d not delivered to every listener\n", c);
        result = 1;
        break;
      }
    }
    const double cpu = CpuSeconds(serverPid) - cpu0;
    const quint64 bytes = SocketBytes() - bytes0;
    std::printf("listeners=%d commits=%d server_cpu_ms_per_commit=%.3f bytes_per_commit=%.0f\n",
                listeners, commits, cpu * 1000.0 / commits, double(bytes) / commits);
  }
  Database::ShutdownEngine();
  return result;
}
