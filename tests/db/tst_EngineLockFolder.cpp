// The embedded engine's lock folder: the shared default when this user can use it, else a
// private folder of the user's own.

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "toolkit/db/EngineLockFolder.h"

class EngineLockFolderTest : public QObject {
  Q_OBJECT
 private slots:
  void choice_data() {
    QTest::addColumn<QString>("shared");  // what the default path is
    QTest::addColumn<bool>("own");        // whether a private folder is to be used
    QTest::newRow("missing: the engine makes it") << "missing" << false;
    QTest::newRow("a folder of ours") << "folder" << false;
    QTest::newRow("a file in its place") << "file" << true;
  }
  void choice() {
    QFETCH(QString, shared);
    QFETCH(bool, own);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString defaultFolder = dir.filePath("firebird");
    if (shared == "folder") QVERIFY(QDir().mkdir(defaultFolder));
    if (shared == "file") {
      QFile file(defaultFolder);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString parent = dir.filePath("own");
    QVERIFY(QDir().mkdir(parent));
    QVERIFY(QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    bool asked = false;
    const QString chosen = ChooseEngineLockFolder(defaultFolder, [&] {
      asked = true;
      return parent;
    });
    if (!own) {
      QVERIFY(chosen.isEmpty());
      QVERIFY(!asked);  // nothing is made when the default serves
      return;
    }
    QCOMPARE(chosen, parent + "/firebird");
    struct stat info = {};
    QCOMPARE(::lstat(QFile::encodeName(chosen).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_mode & 0777, 0700u);
    // Asked again (the next start), the same folder serves.
    QCOMPARE(ChooseEngineLockFolder(defaultFolder, [&] { return parent; }), chosen);
  }

  void noPrivateParentKeepsTheDefault() {
    QTemporaryDir dir;
    QFile file(dir.filePath("firebird"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(ChooseEngineLockFolder(file.fileName(), [] { return QString(); }).isEmpty());
  }

  void aFolderOthersCanEnterIsNotTaken() {
    QTemporaryDir dir;
    QFile file(dir.filePath("firebird"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QString parent = dir.filePath("own");
    QVERIFY(QDir().mkpath(parent + "/firebird"));
    QVERIFY(QFile::setPermissions(parent + "/firebird", QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadOther |
                                                            QFile::ExeOther));
    QVERIFY(ChooseEngineLockFolder(file.fileName(), [&] { return parent; }).isEmpty());
  }
};

QTEST_GUILESS_MAIN(EngineLockFolderTest)
#include "tst_EngineLockFolder.moc"
