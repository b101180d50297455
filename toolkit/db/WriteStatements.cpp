#include "toolkit/db/WriteStatements_p.h"

#include "toolkit/db/DatabaseError.h"

void CheckRowWritten(unsigned affected) {
  if (affected == 0)
    throw DatabaseError(QStringLiteral(
        "No se encuentra el registro en la base de datos: otro usuario lo ha borrado o "
        "cambiado"));
}
