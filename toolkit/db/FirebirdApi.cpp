#include "toolkit/db/FirebirdApi_p.h"

#include <QByteArray>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/KeyTaken_p.h"

namespace fb {

Firebird::IMaster* Master() {
  static Firebird::IMaster* master = Firebird::fb_get_master_interface();
  return master;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* util = Master()->getUtilInterface();
  return util;
}

namespace {
std::atomic<unsigned> connectionLosses{0};
}  // namespace

unsigned ConnectionLosses() {
  return connectionLosses.load();
}

void NoteConnectionLoss() {
  ++connectionLosses;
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

// The operating system's error number a failed file operation carries; 0 when none.
long SystemError(const ISC_STATUS* v) {
  while (v && *v != isc_arg_end) {
    const ISC_STATUS kind = v[0];
    if (kind == isc_arg_unix) return static_cast<long>(v[1]);
    v += (kind == isc_arg_cstring) ? 3 : 2;
  }
  return 0;
}

// Whether the engine refused to open a database for writing: the error "no permission for
// read-write access to database", which it gives for a file it could open only for reading.
bool ReadOnlyFileRefused(const ISC_STATUS* v) {
  while (v && *v != isc_arg_end) {
    const ISC_STATUS kind = v[0];
    if (kind == isc_arg_gds && v[1] == isc_no_priv) {
      const ISC_STATUS* arg = v + 2;
      return arg[0] == isc_arg_string &&
             std::strcmp(reinterpret_cast<const char*>(arg[1]), "read-write") == 0;
    }
    v += (kind == isc_arg_cstring) ? 3 : 2;
  }
  return false;
}

// The first text argument of an engine error code in the status: the name it gives.
QString FirstStringOf(const ISC_STATUS* v, long code) {
  while (v && *v != isc_arg_end) {
    const ISC_STATUS kind = v[0];
    if (kind == isc_arg_gds && v[1] == code) {
      const ISC_STATUS* arg = v + 2;
      if (arg[0] == isc_arg_string) return QString::fromUtf8(reinterpret_cast<const char*>(arg[1]));
      if (arg[0] == isc_arg_cstring)
        return QString::fromUtf8(reinterpret_cast<const char*>(arg[2]), static_cast<int>(arg[1]));
      return {};
    }
    v += (kind == isc_arg_cstring) ? 3 : 2;
  }
  return {};
}

// The server stopped, the network went, or the engine ended the attachment while connected.
bool Status::ConnectionLost() const {
  for (long code : {isc_att_shutdown, isc_shutdown, isc_net_read_err, isc_net_write_err,
                    isc_lost_db_connection, isc_conn_lost, isc_net_server_shutdown})
    if (Has(code)) return true;
  return false;
}

// What a user is told, in Spanish, for an engine error; the engine's text goes behind it.
QString Status::Sentence() const {
  auto any = [this](std::initializer_list<long> codes) {
    for (long code : codes)
      if (Has(code)) return true;
    return false;
  };
  if (Has(isc_cancelled)) return QStringLiteral("Operación cancelada");
  // The embedded engine keeps a database file to its own process.
  if (Has(isc_already_opened))
    return QStringLiteral("La base de datos está en uso por otro programa");
  if (ConnectionLost()) return QStringLiteral("Se ha perdido la conexión con la base de datos");
  if (any({isc_network_error, isc_net_connect_err, isc_net_lookup_err}))
    return QStringLiteral("No se puede conectar con el servidor de bases de datos");
  if (Has(isc_bad_db_format)) return QStringLiteral("El fichero no es una base de datos");
  if (Has(isc_io_error)) {
    switch (SystemError(raw_->getErrors())) {
      case ENOENT:
      case ENOTDIR:
        return QStringLiteral("No existe el fichero de la base de datos");
      case EACCES:
        return QStringLiteral("No hay permiso para abrir el fichero de la base de datos");
      case EPERM:
      case EROFS:
        return QStringLiteral("El fichero de la base de datos es de solo lectura");
      default:
        return QStringLiteral("No se puede leer o escribir el fichero de la base de datos");
    }
  }
  if (ReadOnlyFileRefused(raw_->getErrors()))
    return QStringLiteral("El fichero de la base de datos es de solo lectura");
  if (Has(isc_read_only_database)) return QStringLiteral("La base de datos es de solo lectura");
  if (Has(isc_login)) return QStringLiteral("El usuario o la contraseña no son válidos");
  if (any({isc_lock_conflict, isc_update_conflict, isc_deadlock, isc_lock_timeout}))
    return QStringLiteral("Otro usuario está modificando este registro");
  if (any({isc_unique_key_violation, isc_no_dup})) return KeyTakenSentence();
  if (any({isc_transliteration_failed, isc_malformed_string}))
    return QStringLiteral(
        "Un texto contiene caracteres que el juego de caracteres de su columna no admite");
  if (Has(isc_string_truncation))
    return QStringLiteral("Un valor es demasiado largo para su columna");
  if (Has(isc_numeric_out_of_range) || Has(isc_arith_except))
    return QStringLiteral("Un número está fuera del rango que admite su columna");
  if (Has(isc_not_valid)) return QStringLiteral("Falta un valor obligatorio");
  return QStringLiteral("La base de datos no ha podido hacer la operación");
}

void Status::Check() {
  if (!Failed()) {
    wrapper_.clearException();
    return;
  }
  const QString sentence = Sentence();
  const QString text = EngineText(raw_);
  if (ConnectionLost()) ++connectionLosses;
  // A key already held: which constraint or index, so that the caller can tell whose row.
  const bool byConstraint = sentence == KeyTakenSentence() && Has(isc_unique_key_violation);
  const bool byIndex = sentence == KeyTakenSentence() && !byConstraint && Has(isc_no_dup);
  const QString keyName = byConstraint ? FirstStringOf(raw_->getErrors(), isc_unique_key_violation)
                          : byIndex    ? FirstStringOf(raw_->getErrors(), isc_no_dup)
                                       : QString();
  wrapper_.clearException();
  if (!keyName.isEmpty()) throw KeyTakenError(sentence, text, keyName, byIndex);
  throw DatabaseError(sentence, text);
}

}  // namespace fb
