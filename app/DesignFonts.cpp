/*
 * Registers one ordered list of fallback families for both designed fonts; Qt turns to it when the
 * requested family is missing.
 */
#include "app/DesignFonts.h"

#include <QFont>
#include <QStringList>

void UseMetricCompatibleFonts() {
  const QStringList narrowSans = {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                                  QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
  QFont::insertSubstitutions(QStringLiteral("Tahoma"), narrowSans);
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), narrowSans);
}
