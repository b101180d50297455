#pragma once
// The connection data module: the one database connection of the program, its default
// transaction and the open-file dialog's settings. Owns the connection and the transaction
// (Qt children).

#include <QObject>
#include <QString>

#include "toolkit/db/Database.h"
#include "toolkit/db/Transaction.h"

struct OpenDialogSettings {
  QString FileName;
  QString FilterDescription;
  QString FilterPattern;
  int FilterIndex;
  QString InitialDir;
};

class TdmConexion : public QObject {
  Q_OBJECT
 public:
  explicit TdmConexion(QObject* parent = nullptr);
  ~TdmConexion() override;

  Database* ibConexion;
  Transaction* trConexion;
  OpenDialogSettings OpenDialog1;

  // Runs before every connection attempt: takes the database file from the settings file or
  // asks the user for it.
  void ConexionBBDDBeforeConnect(Database& sender);
  // When the server wants credentials: the login dialog, for that attempt only.
  std::optional<Database::Credentials> AskLogin(const Database::LoginAttempt& attempt);

  // The settings file read before connecting; by default the one beside the executable.
  QString SettingsPath() const;
  void SetSettingsPath(const QString& path);

 private:
  QString settingsPath_;
};

// The single connection data module (nullptr before start-up creates it).
TdmConexion* dmConexion();
void SetDmConexionInstance(TdmConexion* instance);
