// The single-instance lock against folders and lock files that someone else made: they never
// make a start report "already running".

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/SingleInstance.h"

// The planted cases prepare a folder or lock file that is foreign, open to others or reached by a
// link, have another descriptor hold the lock, and then check what SingleInstanceLock reports.
// TMPDIR and XDG_RUNTIME_DIR steer where the lock goes, so they are set before it is constructed.
// Giving files to another user needs the right to chown, normally root; without it those setups
// fail at their own checks.
Q_DECLARE_METATYPE(SingleInstanceLock::Outcome)

namespace {

// chown() takes a plain number, so no account needs this id; it only has to differ from the
// effective user.
constexpr uid_t kOtherUser = 4242;
const QString kName = QStringLiteral("Prueba");

// Another party's hold on a lock file: a descriptor of its own with the flock taken.
class Holder {
 public:
  // A flock belongs to the open file description, so this separate open conflicts with the lock
  // under test even within one process. LOCK_NB makes a taken lock fail at once instead of
  // blocking the test; held() then stays false.
  explicit Holder(const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~Holder() {
    // Closing the descriptor also releases the flock.
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The mode is set by chmod because mkdir applies the umask: with 022, 0777 would become 0755.
// Returns false at the first step that fails, also when the folder already exists.
bool MakeFolder(const QString& path, mode_t mode, uid_t owner) {
  const QByteArray p = QFile::encodeName(path);
  return ::mkdir(p.constData(), 0700) == 0 && ::chmod(p.constData(), mode) == 0 &&
         ::chown(p.constData(), owner, owner) == 0;
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void plantedLocks_data();
  void plantedLocks();
  void secondLockInOwnFolder();

 private:
  QTemporaryDir dir_;
  QString tmp_;
};

void SingleInstanceTest::init() {
  tmp_ = dir_.filePath(QStringLiteral("tmp-%1").arg(QTest::currentDataTag()));
  QVERIFY(QDir().mkpath(tmp_));
  qputenv("TMPDIR", QFile::encodeName(tmp_));
  // Also clears what an earlier row set, since cleanup() only unsets TMPDIR.
  qunsetenv("XDG_RUNTIME_DIR");
}

void SingleInstanceTest::cleanup() {
  qunsetenv("TMPDIR");
}

void SingleInstanceTest::plantedLocks_data() {
  QTest::addColumn<QString>("setup");
  QTest::addColumn<bool>("fallsBackToOwnFolder");
  // Each one also plants a lock file that another party holds, where the lock would be.
  QTest::newRow("temp folder of another user") << "foreign temp folder" << false;
  QTest::newRow("temp folder open to others") << "open temp folder" << false;
  QTest::newRow("temp folder is a link") << "linked temp folder" << false;
  QTest::newRow("runtime folder open to others") << "open runtime folder" << true;
  QTest::newRow("lock file of another user") << "foreign lock file" << false;
}

void SingleInstanceTest::plantedLocks() {
  QFETCH(QString, setup);
  QFETCH(bool, fallsBackToOwnFolder);
  // The per-user folder under TMPDIR, "corvandel-0" for effective user 0. Some setups occupy this
  // name before the lock can create it.
  const QString own = tmp_ + QStringLiteral("/corvandel-%1").arg(::geteuid());
  QString planted;  // the folder where the held lock file is planted
  if (setup == "foreign temp folder") {
    QVERIFY(MakeFolder(own, 0777, kOtherUser));
    planted = own;
  } else if (setup == "open temp folder") {
    QVERIFY(MakeFolder(own, 0777, ::geteuid()));
    planted = own;
  } else if (setup == "linked temp folder") {
    planted = dir_.filePath(QStringLiteral("elsewhere"));
    QVERIFY(MakeFolder(planted, 0700, ::geteuid()));
    // The target is private and has the right owner, so the link alone must be the reason for
    // refusal.
    QVERIFY(QFile::link(planted, own));
  } else if (setup == "open runtime folder") {
    planted = dir_.filePath(QStringLiteral("runtime"));
    QVERIFY(MakeFolder(planted, 0777, ::geteuid()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(planted));
  } else {
    // A private runtime folder, but the lock file in it belongs to someone else.
    planted = dir_.filePath(QStringLiteral("private-runtime"));
    QVERIFY(MakeFolder(planted, 0700, ::geteuid()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(planted));
  }
  const QString plantedFile = planted + QLatin1Char('/') + kName + ".lock";
  Holder other(plantedFile);
  QVERIFY(other.held());
  // Changing the owner and mode does not disturb the flock, which stays with the descriptor in
  // other until the test returns.
  QVERIFY(::chown(QFile::encodeName(plantedFile).constData(), kOtherUser, kOtherUser) == 0);
  QVERIFY(::chmod(QFile::encodeName(plantedFile).constData(), 0666) == 0);

  const SingleInstanceLock lock(kName);

  // Trusting the planted file would give exactly this outcome, as its lock is held.
  QVERIFY(lock.outcome() != SingleInstanceLock::Outcome::AlreadyRunning);
  if (fallsBackToOwnFolder) {
    QCOMPARE(SingleInstanceLock::LockFolder(), own);
    QCOMPARE(lock.outcome(), SingleInstanceLock::Outcome::Acquired);
    QCOMPARE(QFileInfo(own).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  } else if (setup != "foreign lock file") {
    QCOMPARE(SingleInstanceLock::LockFolder(), QString());
    QCOMPARE(lock.outcome(), SingleInstanceLock::Outcome::Unavailable);
  } else {
    // Here the folder itself is acceptable, so only the lock's outcome is checked.
    QCOMPARE(lock.outcome(), SingleInstanceLock::Outcome::Unavailable);
  }
}

void SingleInstanceTest::secondLockInOwnFolder() {
  const SingleInstanceLock first(kName);
  QCOMPARE(first.outcome(), SingleInstanceLock::Outcome::Acquired);
  const QString folder = SingleInstanceLock::LockFolder();
  struct stat info = {};
  // lstat does not follow links, so a link in place of the folder would fail the directory check.
  QVERIFY(::lstat(QFile::encodeName(folder).constData(), &info) == 0);
  QVERIFY(S_ISDIR(info.st_mode));
  QCOMPARE(info.st_mode & 0777, 0700u);
  QCOMPARE(info.st_uid, ::geteuid());
  // first is still alive and holds its lock, so this time the report is true.
  const SingleInstanceLock second(kName);
  QCOMPARE(second.outcome(), SingleInstanceLock::Outcome::AlreadyRunning);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_SingleInstance.moc"
