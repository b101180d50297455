// The login dialog as the user fills it in: what it hands on, and that the typed password is not
// left readable in the program's writable memory once the dialog has gone, answered or
// cancelled.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <QtTest>
#include <QtWidgets>

#include "toolkit/core/SecureWipe.h"
#include "toolkit/ui/Dialogs.h"

namespace {

// A literal: its characters lie in read-only memory, never in the memory searched.
const QString kTyped = QStringLiteral("Qv7#Lm2!kZ9$wX4&");

// Where the bytes lie in [at, at + left), or null. Read as raw bytes, unchecked, so that a
// sanitizer's poisoned heap edges and freed blocks are searched too instead of reported.
[[gnu::no_sanitize_address]] const char* FindBytes(const char* at, size_t left, const char* bytes,
                                                   size_t length) {
  for (; left >= length; ++at, --left) {
    size_t same = 0;
    while (same < length && at[same] == bytes[same]) ++same;
    if (same == length) return at;
  }
  return nullptr;
}

// How many times a string's UTF-16 characters lie in the process's heap, anonymous mappings
// and stacks, where freed buffers stay until reused. Allocates nothing, so that no freed
// buffer is handed out again and overwritten while searching.
int CopiesInWritableMemory(const QString& needle) {
  static char table[1 << 20];
  const int fd = ::open("/proc/self/maps", O_RDONLY);
  if (fd < 0) return -1;
  size_t used = 0;
  for (ssize_t got; (got = ::read(fd, table + used, sizeof table - 1 - used)) > 0;) used += got;
  ::close(fd);
  table[used] = '\0';
  const char* bytes = reinterpret_cast<const char*>(needle.constData());
  const size_t length = sizeof(QChar) * static_cast<size_t>(needle.size());
  int found = 0;
  for (char* line = table; *line;) {
    char* next = std::strchr(line, '\n');
    if (next) *next = '\0';
    unsigned long begin = 0, end = 0;
    char perms[8] = {};
    char path[512] = {};
    // start-end perms offset dev inode [path]
    const int fields =
        std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %511s", &begin, &end, perms, path);
    const bool anonymous =
        fields == 3 || std::strcmp(path, "[heap]") == 0 || std::strncmp(path, "[stack", 6) == 0;
    // A sanitizer's shadow memory is terabytes of anonymous mapping that holds no program data.
    constexpr unsigned long kLargestSearched = 1ul << 34;
    if (fields >= 3 && perms[0] == 'r' && perms[1] == 'w' && anonymous &&
        end - begin <= kLargestSearched) {
      const char* at = reinterpret_cast<const char*>(begin);
      size_t left = end - begin;
      while (const char* hit = FindBytes(at, left, bytes, length)) {
        ++found;
        const size_t skip = static_cast<size_t>(hit - at) + 1;
        at += skip;
        left -= skip;
      }
    }
    if (!next) break;
    line = next + 1;
  }
  return found;
}

}  // namespace

class LoginDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void typedPasswordIsWiped_data();
  void typedPasswordIsWiped();
};

void LoginDialogTest::typedPasswordIsWiped_data() {
  QTest::addColumn<bool>("accept");
  QTest::newRow("Aceptar") << true;
  QTest::newRow("Cancelar") << false;
}

void LoginDialogTest::typedPasswordIsWiped() {
  QFETCH(bool, accept);
  bool typed = false;
  QTimer typist;
  typist.setInterval(10);
  QObject::connect(&typist, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || typed) return;
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("loginPassword"));
    if (!password) return;
    typed = true;
    // As a person types: a slip taken back, then the last character.
    QTest::keyClicks(password, kTyped.left(kTyped.size() - 1));
    QTest::keyClicks(password, QStringLiteral("x"));
    QTest::keyClick(password, Qt::Key_Backspace);
    QTest::keyClicks(password, kTyped.right(1));
    QTest::keyClick(password, accept ? Qt::Key_Return : Qt::Key_Escape);
  });
  typist.start();
  LoginRequest request;
  request.caption = QStringLiteral("Corvandel");
  request.text = QStringLiteral("Escriba el usuario y la contraseña");
  request.userName = QStringLiteral("SYSDBA");
  std::optional<LoginAnswer> answer = CurrentDialogs().Login(request);
  typist.stop();
  QVERIFY(typed);

  QCOMPARE(answer.has_value(), accept);
  if (answer) {
    QCOMPARE(answer->userName, QStringLiteral("SYSDBA"));
    QVERIFY(answer->password == kTyped);
    SecureWipe(answer->password);  // what the connection does once the attach returns
    answer.reset();
  }
  QCOMPARE(CopiesInWritableMemory(kTyped), 0);
}

QTEST_MAIN(LoginDialogTest)
#include "tst_LoginDialog.moc"
