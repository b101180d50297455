// The entry point: single-instance lock, screen check, the three long-lived objects in their
// order, the message loop, and the tear-down in reverse order.

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QSessionManager>
#include <memory>

#include "app/DesignFonts.h"
#include "app/PendingEditsAtClose.h"
#include "app/QtTranslations.h"
#include "app/SettingsLocation.h"
#include "app/SingleInstance.h"
#include "app/StallProbe.h"
#include "app/StartupChecks.h"
#include "app/TerminationSignals.h"
#include "app/main.h"
#include "data/Conexion.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "toolkit/core/LocalTimeZone.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/EngineLockFolder.h"
#include "toolkit/ui/Dialogs.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

const QString kLockName = QStringLiteral("Corvandel2006");

void ShowStartupError(const QString& kind, const QString& message) {
  try {
    MessageRequest request;
    request.caption = QStringLiteral("Application Error");
    request.text = kind + QStringLiteral(": ") + ErrorBoxText(message);
    request.icon = DialogIcon::Error;
    request.buttons = {OkButton()};
    CurrentDialogs().Message(request);
  } catch (...) {
    // The report itself must not fail the exit.
  }
}

// The long-lived objects, destroyed in reverse order of creation; the registry goes first, so
// that it frees the module frames while the main window still exists.
struct LongLivedObjects {
  std::unique_ptr<TdmAppActions> dmAppActions;
  std::unique_ptr<TdmConexion> dmConexion;
  std::unique_ptr<TfrmMain> frmMain;

  ~LongLivedObjects() {
    FreeModuleInfoManager();
    frmMain.reset();
    SetDmConexionInstance(nullptr);
    dmConexion.reset();
    SetAppActionsInstance(nullptr);
    dmAppActions.reset();
  }
};

int Run(TerminationSignals& terminationSignals) {
  LongLivedObjects objects;
  try {
    objects.dmAppActions = std::make_unique<TdmAppActions>();
    SetAppActionsInstance(objects.dmAppActions.get());
    objects.dmConexion = std::make_unique<TdmConexion>();
    // One settings file for the window and the connection, wherever it has to live.
    objects.dmConexion->SetSettingsPath(MainSettingsPath());
    SetDmConexionInstance(objects.dmConexion.get());
    objects.frmMain = std::make_unique<TfrmMain>();
  } catch (const Exception& e) {
    ShowStartupError(QString::fromLatin1(e.kind()), e.message());
    return 1;
  } catch (const std::exception& e) {
    ShowStartupError(QStringLiteral("std::exception"), QString::fromLocal8Bit(e.what()));
    return 1;
  }
  TfrmMain* window = objects.frmMain.get();
  QObject::connect(
      qApp, &QGuiApplication::commitDataRequest, window,
      [window](QSessionManager& manager) { SettlePendingEditsAtSessionEnd(manager, window); });
  // From now on a signal closes the window the normal way instead of only leaving the loop.
  QObject::disconnect(&terminationSignals, &TerminationSignals::requested, nullptr, nullptr);
  QObject::connect(&terminationSignals, &TerminationSignals::requested, window,
                   [window] { window->CloseAtTermination(); });
  objects.frmMain->show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  PinLocalTimeZone();
  // Before the engine loads: a local database must open for every user of the machine.
  UseOwnEngineLockFolderIfNeeded();
  QApplication application(argc, argv);
  InstallQtTranslations(application);
  // With CORVANDEL_STALL_LOG=FILE: every stall of the event loop, for measuring.
  const std::unique_ptr<StallProbe> stallProbe = StallProbe::FromEnvironment();
  // Before any connection, so that the Firebird client leaves these signals to the program.
  TerminationSignals terminationSignals;
  QObject::connect(&terminationSignals, &TerminationSignals::requested, &application,
                   [] { QCoreApplication::exit(0); });
  Database::LeaveTerminationSignalsToProgram();

  // Taken before the screen is measured, so a second copy on a small screen only reports that
  // the system is running. Held until the process ends.
  const SingleInstanceLock lock(kLockName);
  if (lock.outcome() == SingleInstanceLock::Outcome::AlreadyRunning) {
    ShowStartupInformation(AlreadyRunningMessage());
    FreeModuleInfoManager();
    return 0;
  }

  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !ScreenIsLargeEnough(screen->geometry().size())) {
    ShowStartupInformation(ResolutionMessage());
    FreeModuleInfoManager();
    return 1;
  }

  // The application title (the error box caption). Set as the application name rather than
  // the display name, which Qt would append to every window title.
  QCoreApplication::setApplicationName(QStringLiteral("Corvandel"));
  UseMetricCompatibleFonts();
  const int exitCode = Run(terminationSignals);
  // Every connection is closed by now (the long-lived objects are gone).
  Database::ShutdownEngine();
  return exitCode;
}
