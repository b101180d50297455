// Reading and writing the settings file, on real files in a temporary folder.

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "toolkit/settings/IniFile.h"

namespace {

// An unreadable or missing file gives the same empty array as an empty file, so a comparison with
// non-empty expected bytes fails in either case.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// Builds the full Spanish text expected from SettingsWriteError::message(). The two-argument arg()
// fills both places in one pass, so a path that happens to contain "%2" is not substituted again.
QString WriteError(const QString& path, const QString& cause) {
  return QStringLiteral("No se puede escribir el archivo de configuración «%1»: %2")
      .arg(path, cause);
}

// Replaces the whole content of the file, because WriteOnly alone truncates. The return type has
// to stay void: QVERIFY leaves the function with a bare return. The bytes reach the disk when the
// local QFile is destroyed, so the caller can read the file straight afterwards.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

// Tests IniFile by putting exact bytes on disk, calling one reader or writer, and comparing the
// returned value or the resulting bytes. A slot with a matching _data slot runs once per row, and
// QFETCH picks the columns up by name and type, so a column's name and type must agree in both
// places. Reads are given a default that differs from the expected value wherever a wrong fallback
// has to show. Failed writes are caught as SettingsWriteError and their message is compared in
// full or by its start.
class TestIniFile : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function and before each data row, so every row starts
  // with no file at path_. The result of remove() is ignored because the file is normally absent.
  // A FIFO or a symbolic link left by a row is removed too, but a directory is not.
  void init() {
    QVERIFY(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("corvandel.INI"));
    QFile::remove(path_);
  }

  void readsString_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray sample = "; a comment\n[APLICACION]\nCAPTION=Mi empresa\n";
    QTest::newRow("plain") << sample << "APLICACION"
                           << "CAPTION"
                           << "Mi empresa";
    QTest::newRow("section and key ignore case") << sample << "aplicacion"
                                                 << "Caption"
                                                 << "Mi empresa";
    QTest::newRow("missing key") << sample << "APLICACION"
                                 << "OTHER"
                                 << "<default>";
    QTest::newRow("missing section") << sample << "MAINSDI"
                                     << "CAPTION"
                                     << "<default>";
    QTest::newRow("blanks around value and key")
        << QByteArray("[A]\n  CAPTION   =   two words  \n") << "A"
        << "CAPTION"
        << "two words";
    // Blanks inside the quotes belong to the value. The row above loses the blanks around its
    // unquoted value, while here the two leading and one trailing blank survive and just the
    // quotes go.
    QTest::newRow("double quotes removed") << QByteArray("[A]\nK=\"  quoted \"\n") << "A"
                                           << "K"
                                           << "  quoted ";
    QTest::newRow("single quotes removed") << QByteArray("[A]\nK='x'\n") << "A"
                                           << "K"
                                           << "x";
    // One quote is taken from each end, so ""x"" becomes "x" with its inner quotes still there.
    QTest::newRow("only one pair of quotes") << QByteArray("[A]\nK=\"\"x\"\"\n") << "A"
                                             << "K"
                                             << "\"x\"";
    QTest::newRow("unmatched quotes stay") << QByteArray("[A]\nK=\"x'\n") << "A"
                                           << "K"
                                           << "\"x'";
    // The default stands for an absent key. A key with nothing after the equals sign is present
    // and reads as an empty string, whereas ReadInteger gives its default for the same line, as
    // the "empty" row of readsInteger_data shows.
    QTest::newRow("empty value is not the default") << QByteArray("[A]\nK=\n") << "A"
                                                    << "K"
                                                    << "";
    QTest::newRow("key of another section") << QByteArray("[A]\nX=1\n[B]\nK=b\n") << "A"
                                            << "K"
                                            << "<default>";
    QTest::newRow("first of repeated keys") << QByteArray("[A]\nK=one\nK=two\n") << "A"
                                            << "K"
                                            << "one";
    QTest::newRow("CRLF file") << QByteArray("[A]\r\nK=crlf\r\n") << "A"
                               << "K"
                               << "crlf";
    // The three mark bytes come directly before the bracket. Unless the reader skips them, the
    // first line does not begin a section and K is not found.
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[A]\nK=bom\n") << "A"
                                     << "K"
                                     << "bom";
    QTest::newRow("UTF-8 text") << QByteArray("[A]\nK=Quennar programaci\xc3\xb3n\n") << "A"
                                << "K" << QString::fromUtf8("Quennar programaci\xc3\xb3n");
    // Only the first of two sections of the same name is read, whatever the second holds.
    QTest::newRow("first of two same-named sections")
        << QByteArray("[A]\nK=one\n[B]\nK=b\n[a]\nK=two\n") << "A"
        << "K"
        << "one";
    // The search ends with the first [A] even though it lacks the key. It does not go on to the
    // second section, so the result is the default and not "two".
    QTest::newRow("key only in the second same-named section")
        << QByteArray("[A]\nX=1\n[A]\nK=two\n") << "A"
        << "K"
        << "<default>";
    // A tab is a blank like any other, around names, values and brackets.
    QTest::newRow("tabs around key and value") << QByteArray("[A]\n\tK\t=\t two\twords\t\n") << "A"
                                               << "K"
                                               << "two\twords";
    QTest::newRow("tabs around a section") << QByteArray("\t[\tA\t]\t\nK=v\n") << "A"
                                           << "K"
                                           << "v";
    // Case is ignored for plain letters, as in "aplicacion" above, but the file holds a small é
    // (C3 A9) and the lookup asks for the capital É (C3 89), which counts as a different key.
    QTest::newRow("accented names do not fold")
        << QByteArray("[A]\n\xc3\xa9=1\n") << "A" << QString::fromUtf8("\xc3\x89") << "<default>";
  }

  void readsString() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    WriteAll(path_, content);
    QCOMPARE(IniFile(path_).ReadString(section, key, QStringLiteral("<default>")), expected);
  }

  void missingFileGivesDefaults() {
    const IniFile ini(dir_.filePath(QStringLiteral("absent.INI")));
    QCOMPARE(ini.ReadString("APLICACION", "CAPTION", "VANTARO 2007 -"), QString("VANTARO 2007 -"));
    QCOMPARE(ini.ReadInteger("MAINSDI", "TOP", 95), 95);
  }

  void longValueIsCut() {
    const QByteArray longValue(3000, 'v');
    WriteAll(path_, "[A]\nK=" + longValue + "\n");
    // Of the 3000 characters in the file the reader returns the first 2047, without an error and
    // without falling back to the default.
    QCOMPARE(IniFile(path_).ReadString("A", "K", QString()), QString(2047, QLatin1Char('v')));
  }

  void readsInteger_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << "800" << 800;
    QTest::newRow("negative") << "-32" << -32;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("0x prefix") << "0x320" << 800;
    QTest::newRow("0X prefix") << "0X320" << 800;
    QTest::newRow("dollar prefix") << "$1F" << 31;
    QTest::newRow("x prefix") << "x10" << 16;
    // The sign comes before the hex prefix: "-$10" is minus 16.
    QTest::newRow("negative hex") << "-$10" << -16;
    QTest::newRow("0x alone is not a number") << "0x" << -1;
    QTest::newRow("unit suffix") << "800px" << -1;
    QTest::newRow("word") << "yes" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("blank inside") << "8 00" << -1;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not be an int expression. The column holds int, hence the cast.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("too large") << "2147483648" << -1;
    QTest::newRow("far too large") << "99999999999999999999" << -1;
    QTest::newRow("hex too wide") << "$100000000" << -1;
    QTest::newRow("hex max positive") << "0x7FFFFFFF" << 2147483647;
    // The quotes are removed before the text is parsed as a number, the same as for a string
    // value.
    QTest::newRow("quoted number") << "\"12\"" << 12;
  }

  void readsInteger() {
    QFETCH(QString, value);
    QFETCH(int, expected);
    WriteAll(path_, "[MAINSDI]\nWIDTH=" + value.toUtf8() + "\n");
    // The default is -1, so the rows expecting -1 are those whose text must be refused: a value
    // out of range, such as 2147483648, is neither clamped nor wrapped.
    QCOMPARE(IniFile(path_).ReadInteger("MAINSDI", "WIDTH", -1), expected);
  }

  // Eight hex digits are taken as a 32-bit pattern, so $FFFFFFFF reads as -1. In readsInteger()
  // that result could not be told from a refused value, so here the default is 5. A ninth digit,
  // as in $100000000, is too wide and is refused there.
  void hexPatternIsNotTheDefault() {
    WriteAll(path_, "[MAINSDI]\nWIDTH=$FFFFFFFF\n");
    QCOMPARE(IniFile(path_).ReadInteger("MAINSDI", "WIDTH", 5), -1);
  }

  void writes_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("missing file is created") << QByteArray() << "MAINSDI"
                                             << "TOP"
                                             << "95" << QByteArray("[MAINSDI]\nTOP=95\n");
    // The section and key are matched without regard to case, and the key line is rewritten with
    // the caller's spelling: "TOP=1" becomes "top=95". The section line keeps its own spelling,
    // and the comments and the blank line stay where they were.
    QTest::newRow("existing key changed in place, rest kept")
        << QByteArray("; settings\n[MAINSDI]\nTOP=1\n; keep me\nLEFT=2\n\n[CONEXION]\nX=y\n")
        << "mainsdi"
        << "top"
        << "95"
        << QByteArray("; settings\n[MAINSDI]\ntop=95\n; keep me\nLEFT=2\n\n[CONEXION]\nX=y\n");
    // The new line goes after the last line with content and not after the blank line, so the gap
    // before [CONEXION] is kept.
    QTest::newRow("missing key added at the end of its section")
        << QByteArray("[MAINSDI]\nTOP=1\n\n[CONEXION]\nX=y\n") << "MAINSDI"
        << "LEFT"
        << "2" << QByteArray("[MAINSDI]\nTOP=1\nLEFT=2\n\n[CONEXION]\nX=y\n");
    QTest::newRow("missing key in the last section")
        << QByteArray("[A]\nK=1\n[MAINSDI]\nTOP=1\n") << "MAINSDI"
        << "LEFT"
        << "2" << QByteArray("[A]\nK=1\n[MAINSDI]\nTOP=1\nLEFT=2\n");
    QTest::newRow("missing section appended at the end")
        << QByteArray("[APLICACION]\nCAPTION=x\n") << "MAINSDI"
        << "TOP"
        << "5" << QByteArray("[APLICACION]\nCAPTION=x\n[MAINSDI]\nTOP=5\n");
    // "K=1" has to be given its missing line end first. Otherwise the new key would run into it as
    // "K=1L=2".
    QTest::newRow("file without final line end") << QByteArray("[A]\nK=1") << "A"
                                                 << "L"
                                                 << "2" << QByteArray("[A]\nK=1\nL=2\n");
    QTest::newRow("CRLF line ends kept") << QByteArray("[A]\r\nK=1\r\n") << "A"
                                         << "K"
                                         << "2" << QByteArray("[A]\r\nK=2\r\n");
    QTest::newRow("byte order mark kept") << QByteArray("\xef\xbb\xbf[A]\nK=1\n") << "A"
                                          << "K"
                                          << "2" << QByteArray("\xef\xbb\xbf[A]\nK=2\n");
    // With no key lines to follow, the section line itself is the place after which the key is
    // inserted, ahead of [B].
    QTest::newRow("empty section gets its key") << QByteArray("[MAINSDI]\n[B]\n") << "MAINSDI"
                                                << "TOP"
                                                << "3" << QByteArray("[MAINSDI]\nTOP=3\n[B]\n");
    // The writer changes what the reader reads: the first section of the name.
    QTest::newRow("first of two same-named sections") << QByteArray("[A]\nK=1\n[A]\nK=2\n") << "A"
                                                      << "K"
                                                      << "3" << QByteArray("[A]\nK=3\n[A]\nK=2\n");
    QTest::newRow("added to the first of two same-named sections")
        << QByteArray("[A]\nX=1\n[A]\nK=2\n") << "A"
        << "K"
        << "3" << QByteArray("[A]\nX=1\nK=3\n[A]\nK=2\n");
    // The whole key line is replaced, so its tabs are lost and "\tK\t=1" becomes "K=2". The
    // section line is not touched and keeps its tab.
    QTest::newRow("tab-indented key changed in place") << QByteArray("\t[A]\n\tK\t=1\n") << "A"
                                                       << "K"
                                                       << "2" << QByteArray("\t[A]\nK=2\n");
  }

  void writes() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // For an empty "before" no file is made at all. Since init() removed any earlier one, the
    // write starts from a missing file, not from an empty one.
    if (!before.isEmpty()) WriteAll(path_, before);
    IniFile(path_).WriteString(section, key, value);
    QCOMPARE(ReadAll(path_), after);
  }

  // One object is used throughout, so the second read would still give -800 if values were held in
  // memory between calls.
  void writeThenReadSeesTheNewValue() {
    IniFile ini(path_);
    ini.WriteInteger("MAINSDI", "WIDTH", -800);
    QCOMPARE(ini.ReadInteger("MAINSDI", "WIDTH", 0), -800);
    // Nothing is cached: a change made by someone else is seen at the next read.
    WriteAll(path_, "[MAINSDI]\nWIDTH=640\n");
    QCOMPARE(ini.ReadInteger("MAINSDI", "WIDTH", 0), 640);
  }

  void writeToMissingFolderRaises() {
    const QString path = dir_.filePath(QStringLiteral("no/such/folder/x.INI"));
    // Stays empty if nothing is thrown, so the comparison below fails when the write goes through
    // unnoticed. The other tests of failing writes use the same pattern.
    QString message;
    try {
      IniFile(path).WriteInteger("MAINSDI", "TOP", 1);
    } catch (const SettingsWriteError& e) {
      message = e.message();
    }
    QCOMPARE(message, WriteError(path, "la carpeta no existe"));
  }

  void failedWriteRaises_data() {
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<QString>("cause");
    QTest::newRow("read-only file") << false << "es de solo lectura";
    QTest::newRow("read-only folder") << true << "la carpeta no admite archivos nuevos";
  }

  // Locks either the file or its folder, then expects the write to fail with the matching cause
  // and the old content to be intact. In the folder row x.INI itself is still writable, so the
  // refusal comes from the folder's mode alone.
  void failedWriteRaises() {
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, cause);
    // Root is not held back by these mode bits, so the write would succeed and the test would fail
    // for no useful reason.
    if (geteuid() == 0) QSKIP("permissions do not stop root");
    // A folder of its own, because dir_ is shared by the other tests and must stay writable.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.INI"));
    WriteAll(path, "[A]\nK=1\n");
    const QString locked = readOnlyFolder ? dir.path() : path;
    // 0555 lets the folder be entered and listed but no entry be created in it, and 0444 makes the
    // file readable only. The file has to be written before this line.
    QVERIFY(chmod(QFile::encodeName(locked).constData(), readOnlyFolder ? 0555 : 0444) == 0);
    QString message;
    try {
      IniFile(path).WriteString("A", "K", "2");
    } catch (const SettingsWriteError& e) {
      message = e.message();
    }
    // Comes before the comparisons, since a failed QCOMPARE returns at once. A folder left at 0555
    // could not be emptied when the QTemporaryDir is destroyed.
    chmod(QFile::encodeName(locked).constData(), readOnlyFolder ? 0755 : 0644);
    QCOMPARE(message, WriteError(path, cause));
    QCOMPARE(ReadAll(path), QByteArray("[A]\nK=1\n"));
  }

  // A write that would take the file past what the reader takes is refused, and the file keeps
  // every setting it had, readable at the next start.
  void writeOverTheReadLimitIsRefused_data() {
    QTest::addColumn<int>("filler");  // bytes of comment that make the file near the limit
    QTest::addColumn<bool>("fits");
    const QByteArray head = "[CONEXION]\nDATABASENAME=/datos/empresa.fdb\n;\n";
    // The head is 45 bytes, including the ";" and the line end that will enclose the filler, so
    // room is 1048576 - 45 = 1048531.
    const int room = 1024 * 1024 - int(head.size());  // filler that makes the file 1 MiB
    const int added = int(QByteArray("[MAINSDI]\nWIDTH=640\n").size());
    // The write adds a section line and a key line of 10 bytes each. A filler of 1048531 - 20 =
    // 1048511 therefore gives a file of 1048556 bytes, which the write brings to exactly 1048576.
    // One more byte of filler must be refused.
    QTest::newRow("fits exactly") << room - added << true;
    QTest::newRow("one byte over") << room - added + 1 << false;
    QTest::newRow("already at the limit") << room << false;
  }
  void writeOverTheReadLimitIsRefused() {
    QFETCH(int, filler);
    QFETCH(bool, fits);
    // Must have the same text as head in the data function apart from the filler, or the sizes
    // worked out there no longer hold.
    const QByteArray before =
        "[CONEXION]\nDATABASENAME=/datos/empresa.fdb\n;" + QByteArray(filler, 'x') + "\n";
    WriteAll(path_, before);
    QString message;
    try {
      IniFile(path_).WriteInteger("MAINSDI", "WIDTH", 640);
    } catch (const SettingsWriteError& e) {
      message = e.message();
    }
    // A fresh object reads what is really on disk. The database name must be readable in all three
    // rows, including the one that starts at exactly 1 MiB, so the limit itself is still accepted.
    const IniFile ini(path_);
    QCOMPARE(ini.ReadString("CONEXION", "DATABASENAME", QString()), QString("/datos/empresa.fdb"));
    if (fits) {
      QCOMPARE(message, QString());
      QCOMPARE(ReadAll(path_).size(), 1024 * 1024);
      QCOMPARE(ini.ReadInteger("MAINSDI", "WIDTH", 0), 640);
    } else {
      // Compares the beginning only, which leaves room for further text after the cause.
      QVERIFY2(message.startsWith(WriteError(path_, "pasaría de 1 MB")), qPrintable(message));
      QVERIFY(ReadAll(path_) == before);
    }
  }

  // Bytes the program does not write stay as they are, whatever their encoding.
  void otherBytesKept_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("added");  // what the two writes add at the end
    const QByteArray newSection = "[MAINSDI]\nWIDTH=640\nHEIGHT=480\n";
    QTest::newRow("Latin-1 caption and path")
        << QByteArray(
               "[APLICACION]\nCAPTION=Gesti\xf3n\n[CONEXION]\nDATABASENAME=/datos/caf\xe9.fdb\n")
        << newSection;
    QTest::newRow("UTF-8 and Latin-1 mixed, CRLF")
        << QByteArray(
               "[APLICACION]\r\nCAPTION=Gesti\xc3\xb3n\r\n; Jos\xe9\r\n[MAINSDI]\r\nTOP=1\r\n")
        << QByteArray("WIDTH=640\r\nHEIGHT=480\r\n");
    // Every byte value, invalid UTF-8 and NUL included; no "\r" so the line ends stay "\n".
    QRandomGenerator random(12);
    QByteArray noise(1000 * 1000, Qt::Uninitialized);
    for (char& byte : noise) byte = static_cast<char>(random.bounded(256));
    // Without "[" no random line can pass for a section. The appended line end lets the new
    // section start on its own line with nothing else inserted. The file is 1000001 bytes and the
    // two writes add 31, which stays under the 1048576 limit.
    noise.replace('\r', 'r').replace('[', '(').append('\n');
    QTest::newRow("a megabyte of random bytes") << noise << newSection;
  }
  void otherBytesKept() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, added);
    WriteAll(path_, before);
    IniFile ini(path_);
    // This write creates the section when it is missing, and the next one must find it and add
    // just its key line. That is why newSection has a single [MAINSDI].
    ini.WriteInteger("MAINSDI", "WIDTH", 640);
    ini.WriteInteger("MAINSDI", "HEIGHT", 480);
    QVERIFY(ReadAll(path_) == before + added);  // QCOMPARE would print a megabyte
    QCOMPARE(ini.ReadInteger("MAINSDI", "HEIGHT", 0), 480);
  }

  void eightBitValuesRead_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    // Both rows expect the same text. The byte F3 followed by "n" is not valid UTF-8, so this
    // value has to be read as Latin-1, while the pair C3 B3 in the other row is one character.
    QTest::newRow("Latin-1") << QByteArray("Gesti\xf3n caf\xe9") << QString("Gestión café");
    QTest::newRow("UTF-8") << QByteArray("Gesti\xc3\xb3n caf\xc3\xa9") << QString("Gestión café");
  }
  void eightBitValuesRead() {
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    WriteAll(path_, "[APLICACION]\nCAPTION=" + value + "\n");
    QCOMPARE(IniFile(path_).ReadString("APLICACION", "CAPTION", QString()), expected);
  }

  // Only a regular file of sane size is read: anything else reads as absent, at once, and is
  // not written over.
  void onlyPlainFilesAreUsed_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("FIFO") << "fifo"
                          << "no es un archivo normal";
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "no es un archivo normal";
    QTest::newRow("directory") << "directory"
                               << "es una carpeta";
    QTest::newRow("file over the size limit") << "large"
                                              << "ocupa más de 1 MB, lo más que el programa lee";
  }
  void onlyPlainFilesAreUsed() {
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QByteArray name = QFile::encodeName(path_);
    QByteArray large;
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end. A reader
    // that opened the first plainly or read the second to its end would hang the test instead of
    // failing it.
    if (kind == "fifo") {
      QVERIFY(mkfifo(name.constData(), 0600) == 0);
    } else if (kind == "zero") {
      QVERIFY(symlink("/dev/zero", name.constData()) == 0);
    } else if (kind == "directory") {
      QVERIFY(QDir().mkdir(path_));
    } else {
      // The caption is a proper setting at the very start of a file of more than 2 MiB. Getting
      // the default below shows that an oversized file is not read even in part.
      large = "[APLICACION]\nCAPTION=grande\n" + QByteArray(2 * 1024 * 1024, ';');
      WriteAll(path_, large);
    }
    IniFile ini(path_);
    QCOMPARE(ini.ReadString("APLICACION", "CAPTION", "VANTARO 2007 -"), QString("VANTARO 2007 -"));
    QCOMPARE(ini.ReadInteger("MAINSDI", "TOP", 95), 95);
    QString message;
    try {
      ini.WriteInteger("MAINSDI", "TOP", 1);
    } catch (const SettingsWriteError& e) {
      message = e.message();
    }
    QCOMPARE(message, WriteError(path_, cause));
    struct stat info {};
    // lstat looks at the link itself. With stat the "zero" row would see the device behind it and
    // could not tell whether the link had been replaced by a file.
    QVERIFY(lstat(name.constData(), &info) == 0);
    if (kind == "fifo") QVERIFY(S_ISFIFO(info.st_mode));
    if (kind == "zero") QVERIFY(S_ISLNK(info.st_mode));
    // Only this kind can be read back here: ReadAll would wait on the FIFO and would not finish on
    // /dev/zero.
    if (kind == "large") QCOMPARE(ReadAll(path_), large);
    // The directory has to go here because init() cannot remove it and the next row needs path_
    // for a file. rmdir also succeeds only on an empty directory, so it shows that the write left
    // nothing inside.
    if (kind == "directory") QVERIFY(S_ISDIR(info.st_mode) && QDir().rmdir(path_));
  }

  void settingsPath_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no extension") << "/opt/app/corvandel"
                                  << "/opt/app/corvandel.INI";
    QTest::newRow("extension replaced") << "/opt/app/shell.exe"
                                        << "/opt/app/shell.INI";
    // The dot in the folder name is not an extension. Only the part after the last slash counts,
    // so .INI is appended and "/opt/app.d" stays whole.
    QTest::newRow("dotted folder") << "/opt/app.d/corvandel"
                                   << "/opt/app.d/corvandel.INI";
    QTest::newRow("last extension only") << "/a/b.c.d"
                                         << "/a/b.c.INI";
  }

  void settingsPath() {
    QFETCH(QString, executable);
    QFETCH(QString, expected);
    QCOMPARE(SettingsPathFor(executable), expected);
  }

  // Appending .INI agrees with the rows of settingsPath_data() only while the test executable's
  // own name has no extension.
  void applicationPathIsBesideTheExecutable() {
    QCOMPARE(ApplicationSettingsPath(), QCoreApplication::applicationFilePath() + ".INI");
  }

 private:
  // One folder serves the whole run and is deleted with its content when the test object is
  // destroyed.
  QTemporaryDir dir_;
  QString path_;
};

// Creates a QCoreApplication without a GUI, which applicationFilePath() needs. The .moc file is
// included after the class because Q_OBJECT is used in a source file and the generated code needs
// the full definition.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
