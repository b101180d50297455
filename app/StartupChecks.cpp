/*
 * Measures a screen against the minimum size and words and shows the start-up messages; the
 * resolution text uses the same two constants as the test, so a changed limit changes both.
 */
#include "app/StartupChecks.h"

#include "toolkit/ui/Dialogs.h"

bool ScreenIsLargeEnough(const QSize& screen) {
  // Both sides must reach their minimum: 1920x599 fails on height alone.
  return screen.width() >= kMinScreenWidth && screen.height() >= kMinScreenHeight;
}

QString ResolutionMessage() {
  return QStringLiteral("La resolución mínima para el monitor debe ser de ") +
         QString::number(kMinScreenWidth) + QLatin1Char('x') + QString::number(kMinScreenHeight) +
         QStringLiteral(" pixeles");
}

QString AlreadyRunningMessage() {
  return QStringLiteral("El sistema de Gestión ya se está ejecutando");
}

void ShowStartupInformation(const QString& text) {
  MessageRequest request;
  request.caption = QStringLiteral("Información");
  request.text = text;
  request.icon = DialogIcon::None;
  request.buttons = {OkButton()};
  CurrentDialogs().Message(request);
}
