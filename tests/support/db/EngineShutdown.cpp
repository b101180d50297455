/*
 * Registers Database::ShutdownEngine as a post routine, which Qt runs when the application object
 * is destroyed.
 */
#include "tests/support/db/EngineShutdown.h"

#include <QCoreApplication>

#include "toolkit/db/Database.h"

void ShutdownEngineAtTestEnd() {
  static const bool registered = [] {
    qAddPostRoutine(&Database::ShutdownEngine);
    return true;
  }();
  Q_UNUSED(registered);
}
