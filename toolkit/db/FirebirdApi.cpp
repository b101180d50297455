#include "toolkit/db/FirebirdApi_p.h"

#include <QByteArray>

#include "toolkit/db/DatabaseError.h"

namespace fb {

Firebird::IMaster* Master() {
  static Firebird::IMaster* master = Firebird::fb_get_master_interface();
  return master;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* util = Master()->getUtilInterface();
  return util;
}

Status::Status() : raw_(Master()->getStatus()), wrapper_(raw_) {}

Status::~Status() {
  raw_->dispose();
}

bool Status::Failed() const {
  return (raw_->getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

bool Status::Has(long code) const {
  const ISC_STATUS* v = raw_->getErrors();
  while (v && *v != isc_arg_end) {
    const ISC_STATUS kind = v[0];
    if (kind == isc_arg_gds && v[1] == code) return true;
    // Every argument takes one value, except the counted strings that take two.
    v += (kind == isc_arg_cstring) ? 3 : 2;
  }
  return false;
}

QString EngineText(Firebird::IStatus* status) {
  char buffer[4096];
  const unsigned length = Util()->formatStatus(buffer, sizeof buffer, status);
  return QString::fromUtf8(buffer, static_cast<int>(qMin<unsigned>(length, sizeof buffer)))
      .trimmed();
}

void Status::Check() {
  if (!Failed()) {
    wrapper_.clearException();
    return;
  }
  QString sentence;
  if (Has(isc_already_opened))
    // The embedded engine keeps a database file to its own process.
    sentence = QStringLiteral("La base de datos está en uso por otro programa. ");
  else if (Has(isc_lock_conflict) || Has(isc_update_conflict) || Has(isc_deadlock) ||
           Has(isc_lock_timeout))
    sentence = QStringLiteral("Otro usuario está modificando este registro. ");
  else if (Has(isc_unique_key_violation) || Has(isc_no_dup))
    sentence = QStringLiteral("Ya existe un registro con esa clave. ");
  else if (Has(isc_string_truncation) || Has(isc_numeric_out_of_range) || Has(isc_arith_except))
    sentence = QStringLiteral("Un valor es demasiado largo para su columna. ");
  else if (Has(isc_not_valid))
    sentence = QStringLiteral("Falta un valor obligatorio. ");
  else if (Has(isc_net_read_err) || Has(isc_net_write_err) || Has(isc_lost_db_connection) ||
           Has(isc_conn_lost) || Has(isc_att_shutdown) || Has(isc_shutdown) ||
           Has(isc_net_server_shutdown))
    // The server stopped or the network went while connected.
    sentence = QStringLiteral("Se ha perdido la conexión con el servidor de bases de datos. ");
  else if (Has(isc_network_error) || Has(isc_net_connect_err) || Has(isc_net_lookup_err))
    sentence = QStringLiteral("No se puede conectar con el servidor de bases de datos. ");
  const QString text = sentence + EngineText(raw_);
  wrapper_.clearException();
  throw DatabaseError(text);
}

}  // namespace fb
