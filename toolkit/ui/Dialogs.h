#pragma once
// The one seam through which the program asks the user anything: message boxes, the
// open-file and save-file dialogs and the login dialog. The real implementation uses QMessageBox
// and QFileDialog; tests install a scripted one. SetDialogs does not take ownership.

#include <QList>
#include <QString>
#include <optional>

class QWidget;

enum class DialogIcon { None, Information, Warning, Error, Question };
enum class DialogButton { Ok, Cancel, Yes, No };

struct DialogButtonSpec {
  DialogButton role;
  QString text;  // as shown, with "&" marking the access key; empty: the standard button
};

struct MessageRequest {
  QString caption;
  QString text;
  QString details;  // behind the box's details button; empty: no such button
  DialogIcon icon = DialogIcon::None;
  QList<DialogButtonSpec> buttons;
  DialogButton defaultButton = DialogButton::Ok;
  QWidget* parent = nullptr;  // nullptr: centred on the screen
};

struct OpenFileRequest {
  QString caption;  // empty: the dialog's own
  QString proposedFileName;
  QString filterDescription;
  QString filterPattern;
  QString initialDirectory;
  bool existingFilesOnly = true;
  QWidget* parent = nullptr;
};

struct LoginRequest {
  QString caption;
  QString text;      // what is asked for, and why a previous try was refused
  QString userName;  // proposed
  QWidget* parent = nullptr;
};

// Handed straight on to the client library; never written anywhere.
struct LoginAnswer {
  QString userName;
  QString password;
};

struct SaveFileRequest {
  QString caption;  // empty: the dialog's own
  QString proposedFileName;
  QString filterDescription;
  QString filterPattern;
  QString defaultSuffix;  // added when the user types a name without one
  QString initialDirectory;
  QWidget* parent = nullptr;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Returns the button chosen; a box closed without a choice answers its Cancel role
  // (or Ok when it has only Ok).
  virtual DialogButton Message(const MessageRequest& request) = 0;
  // The chosen full path, or nothing when the user cancelled.
  virtual std::optional<QString> OpenFile(const OpenFileRequest& request) = 0;
  // "Usuario" and "Contraseña" (hidden); nothing when the user cancelled.
  virtual std::optional<LoginAnswer> Login(const LoginRequest& request) = 0;
  // The full path to write, or nothing when the user cancelled; an existing file is written
  // over only once the user has confirmed it.
  virtual std::optional<QString> SaveFile(const SaveFileRequest& request) = 0;
};

Dialogs& CurrentDialogs();
// Installs a replacement (nullptr restores the real dialogs). Not owned.
void SetDialogs(Dialogs* dialogs);

// The standard buttons, with the texts of Qt's translations ("Aceptar", "Cancelar").
DialogButtonSpec OkButton();
DialogButtonSpec CancelButton();
