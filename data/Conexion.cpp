/*
 * Sets up the program's connection and its default transaction, and answers the connection's two
 * questions through callbacks: which database to open and with which credentials. Each attempt
 * first runs ConexionBBDDBeforeConnect, which reads the settings and turns to the user when they
 * name no database; AskLogin supplies credentials when asked. The module is reached through one
 * global pointer, set from outside and cleared by the destructor.
 */
#include "data/Conexion.h"

#include <QGuiApplication>

#include "data/DataModuleSetup.h"
#include "toolkit/settings/IniFile.h"
#include "toolkit/ui/Dialogs.h"
#include "toolkit/ui/WorkerCallRunner.h"

namespace {

TdmConexion* instance = nullptr;

const QString kMissingDatabaseText =
    QStringList{
        "Busca el fichero dbdemos.gdb para poder ejecutar la aplicacion",
        "Suele estar en el directorio:",
        "c:\\Archivos de Programa\\Archivos Comunes\\BorlandShared\\Data\\",
        "Si no quieres que te salga el cuadro de diálogo posterior",
        "tan solo tienes que actualizar el ini que se acompaña",
        "con la ruta al fichero en la entrada DATABASENAME de la seccion [CONEXION]",
    }
        .join("\r\n");

}  // namespace

TdmConexion::TdmConexion(QObject* parent)
    : QObject(parent),
      ibConexion(new Database(this)),
      trConexion(new Transaction(this)),
      OpenDialog1{"dbdemos.gdb", "gdbfiles", "*.gdb", 0, "/"} {
  // The user name comes from the parameters; no password is kept here.
  ibConexion->SetParams({"user_name=SYSDBA"});
  ibConexion->SetLoginPrompt(false);
  // The links go both ways: the transaction is told its database here, and the database its
  // default transaction two lines below.
  trConexion->SetDefaultDatabase(ibConexion);
  trConexion->SetOptions(kDataModuleTransactionOptions);
  ibConexion->SetDefaultTransaction(trConexion);
  ibConexion->BeforeConnect = [this](Database& sender) { ConexionBBDDBeforeConnect(sender); };
  ibConexion->Login = [this](const Database::LoginAttempt& attempt) { return AskLogin(attempt); };
  // Long calls on a worker thread, the window answering meanwhile. Made after the connection,
  // so that it is destroyed after it: closing the connection still ends its transactions
  // through it.
  ibConexion->SetLongCallRunner(new WorkerCallRunner(this));
}

TdmConexion::~TdmConexion() {
  // Cleared only if it still points here, so destroying another module leaves the registered one
  // reachable. The child objects are deleted after this body, when dmConexion() already returns
  // null.
  if (instance == this) instance = nullptr;
}

void TdmConexion::ConexionBBDDBeforeConnect(Database& sender) {
  // Read at every attempt, so a name written after start-up is used.
  const IniFile settings(SettingsPath());
  // A missing entry gives an empty name, which leads to the dialogs below. This replaces whatever
  // name the connection had, including one picked in an earlier dialog, because the choice is not
  // written back to the settings.
  sender.SetDatabaseName(settings.ReadString("CONEXION", "DATABASENAME", ""));
  sender.SetServerTimeout(
      settings.ReadInteger("CONEXION", "SERVERTIMEOUT", Database::kDefaultServerTimeout));
  // The timeout is set before this return, so it applies however the name is found.
  if (!sender.DatabaseName().isEmpty()) return;

  MessageRequest message;
  message.caption = QGuiApplication::applicationDisplayName();
  message.text = kMissingDatabaseText;
  message.icon = DialogIcon::None;
  message.buttons = {OkButton()};
  message.defaultButton = DialogButton::Ok;
  message.parent = nullptr;
  CurrentDialogs().Message(message);

  OpenFileRequest request;
  request.proposedFileName = OpenDialog1.FileName;
  request.filterDescription = OpenDialog1.FilterDescription;
  request.filterPattern = OpenDialog1.FilterPattern;
  request.initialDirectory = OpenDialog1.InitialDir;
  request.existingFilesOnly = true;
  request.parent = nullptr;
  // Cancelled: the name stays empty and the connection raises the missing-name error.
  if (const std::optional<QString> chosen = CurrentDialogs().OpenFile(request))
    sender.SetDatabaseName(*chosen);
}

std::optional<Database::Credentials> TdmConexion::AskLogin(const Database::LoginAttempt& attempt) {
  LoginRequest request;
  request.caption = QGuiApplication::applicationDisplayName();
  // The refusal sentence is put in front only after a rejected attempt. The database name is
  // filled into the second sentence alone, since arg binds to that literal before the addition.
  request.text =
      (attempt.refused ? QStringLiteral("El servidor no ha aceptado el usuario o la contraseña. ")
                       : QString()) +
      QStringLiteral("Escriba el usuario y la contraseña para conectar con %1")
          .arg(ibConexion->DatabaseName());
  request.userName = attempt.userName;
  request.parent = nullptr;
  std::optional<LoginAnswer> answer = CurrentDialogs().Login(request);
  // An empty result tells the caller that the user gave no credentials, which differs from
  // credentials with empty fields.
  if (!answer) return std::nullopt;
  return Database::Credentials{answer->userName, answer->password};
}

QString TdmConexion::SettingsPath() const {
  return settingsPath_.isEmpty() ? ApplicationSettingsPath() : settingsPath_;
}

void TdmConexion::SetSettingsPath(const QString& path) {
  // Takes effect at the next connection attempt; an empty path brings back the default one.
  settingsPath_ = path;
}

TdmConexion* dmConexion() {
  return instance;
}

void SetDmConexionInstance(TdmConexion* module) {
  // Stores the pointer without taking ownership; a module registered earlier is not deleted.
  instance = module;
}
