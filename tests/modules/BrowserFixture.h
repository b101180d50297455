#pragma once
// What the browser tests share: the nine actions linked once per process, a host window whose
// focus moves on as with Tab, and per test a fresh database with the three tables and a few
// rows of our own, the connection pointed at it. Owns the database, the connection and the
// frames it made (frames are Qt children of the host only while shown).

#include <QPointer>
#include <QWidget>
#include <memory>

#include "data/Conexion.h"
#include "framework/ActionManager.h"
#include "modules/TableBrowser.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/db/TestDatabase.h"

class Host : public QWidget {
 public:
  void FocusNext() { focusNextChild(); }
};

// The three stock browsers, as the tests address them.
enum class BrowserKind { Employee, Biolife, Animals };

struct BrowserFacts {
  QString moduleName;
  QString table;
  // Object names along the record page, key edit first, last control last.
  QStringList enterOrder;
  // A text edit of the record page and its column.
  QString textEdit;
  QString textColumn;
  // A new key typed on an insert, as text.
  QString newKey;
  // An edit of a numeric column.
  QString numberEdit;
};
const BrowserFacts& FactsOf(BrowserKind kind);

class BrowserFixture {
 public:
  // Once per process: actions, host window, main-window hooks.
  static void InstallOnce();
  static Host* host();

  // A fresh database (with the schema and sample rows unless told otherwise).
  explicit BrowserFixture(bool schema = true, bool rows = true);
  ~BrowserFixture();

  TestDatabase& db() { return *db_; }
  ScriptedDialogs& dialogs() { return *dialogs_; }
  TdmConexion& conexion() { return *conexion_; }

  // A frame made and set up as the registry does, shown in the host.
  TTableBrowser* Make(BrowserKind kind);
  template <class Frame>
  Frame* Make() {
    auto frame = std::make_unique<Frame>();
    frame->Create();
    return static_cast<Frame*>(Place(frame.release()));
  }

  // As a click on the action: a disabled action does nothing; errors go to the error box.
  static bool Execute(TTableBrowser* frame, int actionIndex);
  static bool Enabled(int actionIndex);
  static QList<bool> EnabledStates();

  int Count(const QString& sql);
  // A PNG of our own, as a Firebird binary literal.
  static QString PictureLiteral(const QColor& colour);

  // Error boxes shown so far (the error icon).
  QStringList Errors() const;

 private:
  TTableBrowser* Place(TTableBrowser* frame);

  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TdmConexion> conexion_;
  QList<QPointer<TTableBrowser>> frames_;
};

// Sends a key to the widget that has the focus.
void PressOnFocus(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Replaces the text of an edit by typing, the way a user does.
void TypeInto(QWidget* edit, const QString& text);
QString FocusName();
