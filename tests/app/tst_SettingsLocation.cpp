// Where the settings file lives: beside the executable while that works, else in the user's
// configuration folder, carrying over an installed file's settings.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/SettingsLocation.h"

class TestSettingsLocation : public QObject {
  Q_OBJECT
 private slots:
  void choice_data() {
    QTest::addColumn<bool>("besideExists");
    QTest::addColumn<bool>("besideWritable");  // the file when it exists, else its folder
    QTest::addColumn<bool>("inConfigFolder");
    QTest::newRow("writable file beside") << true << true << false;
    QTest::newRow("no file, writable folder") << false << true << false;
    QTest::newRow("no file, read-only folder") << false << false << true;
    QTest::newRow("read-only file beside") << true << false << true;
  }

  void choice() {
    QFETCH(bool, besideExists);
    QFETCH(bool, besideWritable);
    QFETCH(bool, inConfigFolder);
    QTemporaryDir root;
    QDir(root.path()).mkpath("bin");
    const QString beside = root.filePath("bin/corvandel.INI");
    const QString configHome = root.filePath("config");
    if (besideExists) {
      QFile file(beside);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("[APLICACION]\nCAPTION=Instalado -\n");
    }
    const QStringList writable = {besideWritable ? (besideExists ? beside : root.filePath("bin"))
                                                 : QString()};
    const QString chosen = ChooseSettingsPath(
        beside, configHome, [&](const QString& path) { return writable.contains(path); });

    const QString own = root.filePath("config/corvandel/corvandel.INI");
    QCOMPARE(chosen, inConfigFolder ? own : beside);
    if (!inConfigFolder) {
      QVERIFY(!QFile::exists(own));
      return;
    }
    // The user's own file starts as a writable copy of the installed one, if any.
    QCOMPARE(QFile::exists(own), besideExists);
    if (besideExists) {
      QFile copy(own);
      QVERIFY(copy.open(QIODevice::ReadWrite));
      QCOMPARE(copy.readAll(), QByteArray("[APLICACION]\nCAPTION=Instalado -\n"));
    }
  }

  // An installed "file" that is a FIFO is not copied (the copy would wait for a writer for
  // ever; from a device such as /dev/zero it would never end): the user's own file starts
  // empty.
  void fifoInstalledFileNotCopied() {
    QTemporaryDir root;
    QDir(root.path()).mkpath("bin");
    const QString beside = root.filePath("bin/corvandel.INI");
    QVERIFY(mkfifo(QFile::encodeName(beside).constData(), 0600) == 0);
    const QString chosen =
        ChooseSettingsPath(beside, root.filePath("config"), [](const QString&) { return false; });
    QCOMPARE(chosen, root.filePath("config/corvandel/corvandel.INI"));
    QVERIFY(!QFile::exists(chosen));
  }

  // Once the user has a file of their own, the installed one no longer replaces it.
  void ownFileKept() {
    QTemporaryDir root;
    QDir(root.path()).mkpath("bin");
    QDir(root.path()).mkpath("config/corvandel");
    const QString beside = root.filePath("bin/corvandel.INI");
    const QString own = root.filePath("config/corvandel/corvandel.INI");
    for (const auto& [path, text] : {std::pair{beside, "installed"}, std::pair{own, "mine"}}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(text);
    }
    QCOMPARE(
        ChooseSettingsPath(beside, root.filePath("config"), [](const QString&) { return false; }),
        own);
    QFile file(own);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("mine"));
  }
};

QTEST_MAIN(TestSettingsLocation)
#include "tst_SettingsLocation.moc"
