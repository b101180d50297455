// Several connections of our data layer on one database through a Firebird server.

#include <QtTest>

#include "tests/server/SharedDesk.h"
#include "tests/support/server/FirebirdServer.h"
#include "toolkit/db/DatabaseError.h"

class SharedDatabaseTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void rowSavedByOneIsSeenByTheOtherAtRefresh();

 private:
  FirebirdServer server_;
};

void SharedDatabaseTest::initTestCase() {
  const QString unavailable = FirebirdServer::UnavailableReason();
  if (!unavailable.isEmpty()) QSKIP(qPrintable(unavailable));
  QVERIFY2(server_.Start(), qPrintable(server_.error()));
  // The client library takes the password from its standard variable.
  qputenv("ISC_PASSWORD", server_.password().toUtf8());
}

void SharedDatabaseTest::rowSavedByOneIsSeenByTheOtherAtRefresh() {
  SharedDesk first(server_.databaseName());
  SharedDesk second(server_.databaseName());
  QVERIFY(first.Go(2));
  QVERIFY(second.Go(2));
  first.employees.Edit();
  first.employees.FieldByName("PHONEEXT").SetValue("999");
  first.employees.Post();
  QCOMPARE(second.Value("PHONEEXT").toString(), QString("201"));  // as it read it
  second.employees.Refresh();
  QCOMPARE(second.Value("PHONEEXT").toString(), QString("999"));
}

QTEST_GUILESS_MAIN(SharedDatabaseTest)
#include "tst_SharedDatabase.moc"
