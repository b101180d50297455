/*
 * Shows message, file and login dialogs with Qt widgets behind the replaceable Dialogs interface.
 * Callers ask CurrentDialogs, which gives the implementation set through SetDialogs or else the
 * built-in one. Each request runs a modal dialog to its end and comes back as a plain answer, with
 * an empty optional for a cancelled file or login dialog. Login also overwrites the typed password
 * inside its line edit before the widget is destroyed.
 */
#include "toolkit/ui/Dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "toolkit/core/SecureWipe.h"

namespace {

QMessageBox::Icon ToQtIcon(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Information:
      return QMessageBox::Information;
    case DialogIcon::Warning:
      return QMessageBox::Warning;
    case DialogIcon::Error:
      return QMessageBox::Critical;
    case DialogIcon::Question:
      return QMessageBox::Question;
    case DialogIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ToStandardButton(DialogButton role) {
  switch (role) {
    case DialogButton::Ok:
      return QMessageBox::Ok;
    case DialogButton::Yes:
      return QMessageBox::Yes;
    case DialogButton::No:
      return QMessageBox::No;
    case DialogButton::Cancel:
      break;
  }
  return QMessageBox::Cancel;
}

// Used for buttons with a text of their own, whose meaning Qt cannot tell from a standard button.
// The role also guides where Qt places them.
QMessageBox::ButtonRole ToQtRole(DialogButton role) {
  switch (role) {
    case DialogButton::Ok:
    case DialogButton::Yes:
      return QMessageBox::AcceptRole;
    case DialogButton::No:
      return QMessageBox::NoRole;
    case DialogButton::Cancel:
      break;
  }
  return QMessageBox::RejectRole;
}

class RealDialogs final : public Dialogs {
 public:
  DialogButton Message(const MessageRequest& request) override {
    // Starts without buttons, so that just those of the request appear. If the request has none,
    // Qt adds its own OK, which is not in made, and FallbackAnswer supplies the result.
    QMessageBox box(ToQtIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    request.parent);
    // Texts can hold characters such as < or &; as plain text they show as they are instead of
    // being read as markup.
    box.setTextFormat(Qt::PlainText);
    if (!request.details.isEmpty()) box.setDetailedText(request.details);
    // Pairs each widget with the role asked for, so the click is matched by pointer and custom
    // texts need no mapping back from Qt's roles.
    QList<std::pair<QAbstractButton*, DialogButton>> made;
    for (const DialogButtonSpec& entry : request.buttons) {
      // No text of its own: the standard button, in the language of Qt's translations.
      QPushButton* button = entry.text.isEmpty() ? box.addButton(ToStandardButton(entry.role))
                                                 : box.addButton(entry.text, ToQtRole(entry.role));
      made.append({button, entry.role});
      if (entry.role == request.defaultButton) box.setDefaultButton(button);
      // Makes Esc and closing the window count as Cancel.
      if (entry.role == DialogButton::Cancel) box.setEscapeButton(button);
    }
    box.exec();
    for (const auto& [button, role] : made)
      if (box.clickedButton() == button) return role;
    return FallbackAnswer(request);
  }

  std::optional<QString> OpenFile(const OpenFileRequest& request) override {
    QFileDialog dialog(request.parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile refuses a name that does not exist; AnyFile lets the user type a new one.
    dialog.setFileMode(request.existingFilesOnly ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    return ChosenFile(dialog, request);
  }

  std::optional<QString> SaveFile(const SaveFileRequest& request) override {
    QFileDialog dialog(request.parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added by Qt when the typed name has no suffix: with "txt", "list" comes back as "list.txt".
    dialog.setDefaultSuffix(request.defaultSuffix);
    return ChosenFile(dialog, request);
  }

  // The caption, filter, folder and proposed name that both file requests carry; runs the
  // dialog.
  template <class Request>
  static std::optional<QString> ChosenFile(QFileDialog& dialog, const Request& request) {
    if (!request.caption.isEmpty()) dialog.setWindowTitle(request.caption);
    // Qt takes the patterns from the parentheses: "Text" and "*.txt" become "Text (*.txt)".
    // Several patterns go in one string, separated by spaces.
    dialog.setNameFilter(request.filterDescription + " (" + request.filterPattern + ")");
    dialog.setDirectory(request.initialDirectory);
    dialog.selectFile(request.proposedFileName);
    // An empty optional means cancelled, so callers need not test for an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
  }

  std::optional<LoginAnswer> Login(const LoginRequest& request) override {
    QDialog dialog(request.parent);
    dialog.setWindowTitle(request.caption);
    auto* layout = new QVBoxLayout(&dialog);
    // Created without a parent: the layout hands it to the dialog, which deletes it. The line
    // edits go the same way, so password is still alive when it is wiped after exec().
    auto* text = new QLabel(request.text);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    auto* user = new QLineEdit(request.userName);
    user->setObjectName(QStringLiteral("loginUser"));
    auto* password = new QLineEdit;
    password->setObjectName(QStringLiteral("loginPassword"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Usuario"), user);
    form->addRow(QStringLiteral("&Contraseña"), password);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    (request.userName.isEmpty() ? user : password)->setFocus();
    // How many entries the line edit's undo history can hold: every change records each
    // character it removes and inserts, and a mark or two.
    qsizetype historyBound = 0;
    qsizetype lengthBefore = 0;
    QObject::connect(password, &QLineEdit::textChanged, &dialog, [&](const QString& now) {
      // Typing "abc" letter by letter adds 0+1+2, 1+2+2 and 2+3+2, 15 in all. Counting the full
      // length before and after each change puts the bound above the real number, whatever part of
      // the text was edited.
      historyBound += lengthBefore + now.size() + 2;
      lengthBefore = now.size();
    });
    std::optional<LoginAnswer> answer;
    if (dialog.exec() == QDialog::Accepted) {
      // A copy of its own: the line edit's text is wiped below.
      const QString typed = password->text();
      // The user name loses surrounding spaces; the password is kept exactly as typed, since a
      // space can be part of it.
      answer = LoginAnswer{user->text().trimmed(), QString(typed.constData(), typed.size())};
    }
    // Runs after Cancel too, because a password may have been typed by then. It must follow the
    // copy above, or the answer would hold the wiped text.
    WipePasswordEdit(*password, historyBound);
    return answer;
  }

  // The line edit frees its text and its undo history without clearing them. Its text is
  // overwritten where it lies; its history, which keeps every typed character, is filled with
  // filler entries over the old ones before being dropped.
  static void WipePasswordEdit(QLineEdit& edit, qsizetype historyBound) {
    // Silences textChanged, so the filler does not reach the counting lambda in Login.
    QSignalBlocker quiet(&edit);
    QString text = edit.text();  // shares the line edit's buffer
    SecureWipe(text);
    edit.setText(QString());
    // Inserted rather than set, because setText starts a new undo history while an insert records
    // its characters in it. One filler per possible entry is enough to cover the old ones.
    edit.insert(QString(historyBound, QLatin1Char('*')));
    edit.setText(QString());
  }

  // For a box that ended without one of the request's buttons: Cancel if it was on offer,
  // otherwise Ok.
  static DialogButton FallbackAnswer(const MessageRequest& request) {
    for (const DialogButtonSpec& entry : request.buttons)
      if (entry.role == DialogButton::Cancel) return DialogButton::Cancel;
    return DialogButton::Ok;
  }
};

// Not owned: whoever sets it keeps it alive until it is replaced.
Dialogs* installed = nullptr;

}  // namespace

Dialogs& CurrentDialogs() {
  // Built on first use and kept until the program ends, so the returned reference stays valid.
  static RealDialogs real;
  return installed ? *installed : real;
}

// nullptr brings the built-in dialogs back.
void SetDialogs(Dialogs* dialogs) {
  installed = dialogs;
}

// The empty text makes Message use Qt's standard button, with its translated label.
DialogButtonSpec OkButton() {
  return {DialogButton::Ok, QString()};
}
DialogButtonSpec CancelButton() {
  return {DialogButton::Cancel, QString()};
}
