/*
 * Opens and closes one Firebird attachment and lends it to the data layer. Open attaches through
 * the gate, asking for a user and password when the server refuses the login, then notes the
 * limits and the file's identity that later calls rely on. DataLayerAccess connects on demand and
 * binds the gate to the attachment, so that calls to the server run through it. Close works in the
 * reverse order: transactions and cached state go first, the attachment last. Everything is kept
 * in Impl, and Connected() simply tells whether it holds an attachment.
 */
#include "toolkit/db/Database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "toolkit/core/SecureWipe.h"
#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatabaseImpl_p.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/ServerCallWatch_p.h"

namespace {

using Firebird::IXpbBuilder;

// Builds the attachment parameters. Passwords from the list never go here: the embedded
// engine needs none and for a server the client library reads ISC_PASSWORD itself.
void FillDpb(IXpbBuilder* dpb, const QStringList& params) {
  fb::Status status;
  for (const QString& param : params) {
    // Split at the first '=' only, so "user_name=ANA=1" gives the value "ANA=1". Without '=' the
    // whole text is the name and the value is empty.
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    const QString name = (eq < 0 ? param : param.left(eq)).trimmed().toLower();
    const QByteArray value = (eq < 0 ? QString() : param.mid(eq + 1)).toUtf8();
    if (name == QLatin1String("user_name") || name == QLatin1String("user"))
      dpb->insertString(&status, isc_dpb_user_name, value.constData());
    else if (name == QLatin1String("sql_role_name"))
      dpb->insertString(&status, isc_dpb_sql_role_name, value.constData());
    else if (name == QLatin1String("lc_ctype") || name == QLatin1String("password") ||
             name.isEmpty())
      continue;  // the character set is always UTF8; passwords are not taken from here
    else
      throw DatabaseError(QStringLiteral("Parámetro de conexión desconocido: '%1'").arg(param));
    status.Check();
  }
  // Added after the loop for every connection, so an lc_ctype in the list has no effect: texts are
  // exchanged in UTF8.
  dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
  status.Check();
}

// Firebird takes file names in the system's encoding; "host:/path" passes through untouched.
QByteArray FileNameBytes(const QString& name) {
  return name.toLocal8Bit();
}

// The name offered in the login prompt: the first user entry of the list. An entry without '='
// gives eq = -1 and is passed over.
QString UserName(const QStringList& params) {
  for (const QString& p : params) {
    const qsizetype eq = p.indexOf(QLatin1Char('='));
    const QString name = p.left(eq).trimmed().toLower();
    if (eq > 0 && (name == QLatin1String("user_name") || name == QLatin1String("user")))
      return p.mid(eq + 1).trimmed();
  }
  return QStringLiteral("SYSDBA");
}

// One attachment attempt; credentials given by the user replace the parameters' user name and
// travel in the attachment parameters only, which are disposed of at once.
Firebird::IAttachment* Attach(const QString& name, const QStringList& params,
                              const std::optional<Database::Credentials>& given,
                              int connectTimeoutSeconds, fb::Status& status) {
  fb::Disposable<IXpbBuilder> dpb(fb::Util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0));
  status.Check();
  QStringList effective = params;
  if (given) {
    // Both spellings are removed, so the block carries one user name: "user=ANA" with BEA given
    // becomes "user_name=BEA".
    effective.removeIf([](const QString& p) {
      const QString n = p.section(QLatin1Char('='), 0, 0).trimmed().toLower();
      return n == QLatin1String("user_name") || n == QLatin1String("user");
    });
    effective << QStringLiteral("user_name=") + given->userName;
  }
  FillDpb(dpb.get(), effective);
  // Both the network connect and the server's first answer; the engine's own default is minutes.
  dpb->insertInt(&status, isc_dpb_connect_timeout, connectTimeoutSeconds);
  status.Check();
  if (given) {
    // insertString copies the password into the builder, so this UTF-8 copy can go at once. It is
    // wiped before Check, which would leave the function on an error.
    QByteArray password = given->password.toUtf8();
    dpb->insertString(&status, isc_dpb_password, password.constData());
    SecureWipe(password);
    status.Check();
  }
  // The buffer belongs to the builder, so dpb has to live until attachDatabase has returned and
  // the buffer has been cleared.
  const unsigned dpbLength = dpb->getBufferLength(&status);
  const unsigned char* dpbBuffer = dpb->getBuffer(&status);
  status.Check();
  fb::Ref<Firebird::IProvider> provider(fb::Master()->getDispatcher());
  const QByteArray file = FileNameBytes(name);
  Firebird::IAttachment* attachment =
      provider->attachDatabase(&status, file.constData(), dpbLength, dpbBuffer);
  // The builder frees its buffer without clearing it: a typed password must not stay behind
  // in freed memory.
  if (given) std::memset(const_cast<unsigned char*>(dpbBuffer), 0, dpbLength);
  // A failed attach is not raised here: the caller reads status to choose between asking for a
  // login and raising the error.
  return attachment;
}

// A name the embedded engine opens as a file of this machine: a path, not "host:path".
bool IsLocalFile(const QString& name) {
  // "/datos/a:b.fdb" is local because of its leading slash, "a.fdb" because it has no colon;
  // "srv:/datos/a.fdb" is a server's. Local names get no time limit and have their file checked.
  return name.startsWith(QLatin1Char('/')) || !name.contains(QLatin1Char(':'));
}

// Matches the start of the entry whatever its case or leading blanks, so " Password=x" is dropped
// before SetParams stores the list that Params gives back.
QStringList WithoutPasswords(const QStringList& params) {
  QStringList kept;
  for (const QString& p : params)
    if (!p.trimmed().startsWith(QLatin1String("password"), Qt::CaseInsensitive)) kept << p;
  return kept;
}

}  // namespace

Firebird::IAttachment* DataLayerAccess::Attachment(Database& database) {
  database.EnsureConnected();
  // Bound after connecting, since before that there may be no attachment to bind.
  database.impl_->gate.Bind(database.impl_->attachment.get());
  return database.impl_->attachment.get();
}

void DataLayerAccess::RunLong(Database& database, const std::function<void()>& call) {
  database.impl_->gate.Bind(database.impl_->attachment.get());
  database.impl_->gate.Run(call);
}

void DataLayerAccess::RunBounded(Database& database, const std::function<void()>& call) {
  // Has to stay in scope until Run returns: it is what keeps the call in this thread instead of
  // the runner's.
  LongCallsInline here;
  database.impl_->gate.Run(call);
}

std::chrono::milliseconds DataLayerAccess::ServerLimit(Database& database) {
  return database.impl_->gate.NoAnswerLimit();
}

fb::Prepared& DataLayerAccess::CachedStatement(Database& database,
                                               Firebird::ITransaction* transaction,
                                               const QString& sql) {
  // The key is the exact text, so two texts that differ by one blank are prepared twice. When
  // preparing raises, nothing has been added and the next call tries again.
  auto& cached = database.impl_->cachedStatements;
  auto it = cached.find(sql);
  if (it == cached.end())
    it = cached.emplace(sql, std::make_unique<fb::Prepared>(Attachment(database), transaction, sql))
             .first;
  // A statement found in the cache may have been prepared under a transaction that has since
  // ended, so it gets the caller's each time.
  it->second->SetTransaction(transaction);
  return *it->second;
}

const TableDescription* DataLayerAccess::Description(Database& database, const QString& table) {
  const auto& kept = database.impl_->descriptions;
  const auto it = kept.find(table);
  return it == kept.end() ? nullptr : &it->second;
}

void DataLayerAccess::KeepDescription(Database& database, const QString& table,
                                      const TableDescription& description) {
  database.impl_->descriptions[table] = description;
}

void DataLayerAccess::ForgetDescriptions(Database& database) {
  database.impl_->descriptions.clear();
}

Database::Database(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {}

Database::~Database() {
  try {
    Close();
  } catch (...) {
    // Closing at destruction must never raise; the engine drops what is left.
  }
}

void Database::AttachTransaction(Transaction* transaction) {
  // Listed once however often it is attached, so that Close abandons it once.
  if (!impl_->transactions.contains(transaction)) impl_->transactions.append(transaction);
}

void Database::DetachTransaction(Transaction* transaction) {
  impl_->transactions.removeAll(transaction);
}

QString Database::DatabaseName() const {
  return impl_->name;
}

void Database::SetDatabaseName(const QString& name) {
  // Setting the same name again is accepted even while connected; only a real change is refused.
  if (name == impl_->name) return;
  if (Connected())
    throw DatabaseError(QStringLiteral(
        "No se puede cambiar el nombre de la base de datos mientras está conectada"));
  impl_->name = name;
}

QStringList Database::Params() const {
  return impl_->params;
}

void Database::SetParams(const QStringList& params) {
  impl_->params = WithoutPasswords(params);
}

bool Database::LoginPrompt() const {
  return impl_->loginPrompt;
}

void Database::SetLoginPrompt(bool on) {
  impl_->loginPrompt = on;
}

Transaction* Database::DefaultTransaction() const {
  return impl_->defaultTransaction.data();
}

void Database::SetDefaultTransaction(Transaction* transaction) {
  impl_->defaultTransaction = transaction;
  // A transaction that already has a default database keeps it; null just clears the default.
  if (transaction && !transaction->DefaultDatabase()) transaction->SetDefaultDatabase(this);
}

int Database::ServerTimeout() const {
  return impl_->serverTimeout;
}

void Database::SetServerTimeout(int seconds) {
  // At least 1, because zero would mean no limit: 0 becomes 1 and 100000 becomes 86400, one day.
  impl_->serverTimeout = qBound(1, seconds, 24 * 3600);
  // Takes effect at once on an open server connection. Otherwise the value is only stored, and
  // Open applies it if the name is a server's.
  if (Connected() && !IsLocalFile(impl_->name))
    impl_->gate.SetNoAnswerLimit(std::chrono::seconds(impl_->serverTimeout));
}

void Database::SetLongCallRunner(LongCallRunner* runner) {
  impl_->gate.SetRunner(runner);
}

bool Database::CallInFlight() const {
  return impl_->gate.InFlight();
}

quint64 Database::RowsAddedOrRemoved() const {
  return impl_->rowsAddedOrRemoved;
}

void Database::NoteRowsAddedOrRemoved() {
  ++impl_->rowsAddedOrRemoved;
}

bool Database::Connected() const {
  return static_cast<bool>(impl_->attachment);
}

void Database::Open() {
  if (Connected()) return;
  // Runs before the name is looked at and while still disconnected, so the handler can set the
  // name or the parameters.
  if (BeforeConnect) BeforeConnect(*this);
  if (impl_->name.isEmpty())
    throw DatabaseError(QStringLiteral("No se ha indicado el nombre de la base de datos"));
  // When this raises, no attachment is stored and the object stays disconnected, ready for another
  // Open.
  impl_->attachment.reset(AttachWithLogin());
  impl_->gate.SetNoAnswerLimit(IsLocalFile(impl_->name)
                                   ? std::chrono::seconds(0)
                                   : std::chrono::seconds(impl_->serverTimeout));
  impl_->seenLosses = fb::ConnectionLosses();
  impl_->file.reset();
  struct stat info {};
  // Device and inode tell this very file from another one put later under the same name. If stat
  // fails, file stays empty and CheckFileWritable has nothing to compare.
  if (IsLocalFile(impl_->name) && ::stat(FileNameBytes(impl_->name).constData(), &info) == 0)
    impl_->file = Impl::FileIdentity{info.st_dev, info.st_ino};
  emit AttachmentOpened();
}

// Asks the system anew at each call, because the engine keeps its open file even after the path is
// deleted or replaced. Server databases have no file noted and pass straight through.
void Database::CheckFileWritable() const {
  if (!Connected() || !impl_->file) return;
  const QByteArray path = FileNameBytes(impl_->name);
  struct stat info {};
  // A copy renamed over the original has the same path but another inode, so it is refused like a
  // missing file.
  if (::stat(path.constData(), &info) != 0 || info.st_dev != impl_->file->device ||
      info.st_ino != impl_->file->inode)
    throw DatabaseError(
        QStringLiteral("El fichero de la base de datos %1 ya no está en su sitio: se ha borrado, "
                       "movido o sustituido mientras el programa lo usaba. No se ha guardado "
                       "nada; los cambios siguen en pantalla. Vuelva a poner el fichero en su "
                       "sitio o cancele los cambios")
            .arg(impl_->name));
  if (::access(path.constData(), W_OK) != 0)
    throw DatabaseError(
        QStringLiteral("El fichero de la base de datos %1 se ha vuelto de solo lectura mientras "
                       "el programa lo usaba. No se ha guardado nada; los cambios siguen en "
                       "pantalla. Vuelva a permitir la escritura en el fichero o cancele los "
                       "cambios")
            .arg(impl_->name));
}

Firebird::IAttachment* Database::AttachWithLogin() {
  std::optional<Credentials> given;
  // With ISC_PASSWORD set, the first attempt already used a password, so even the first prompt
  // says it was refused. Without it, the first prompt comes with false and the next ones with
  // true.
  bool refused = qEnvironmentVariableIsSet("ISC_PASSWORD");
  for (;;) {
    // A new status for each attempt, so the error of the previous one cannot be taken for this
    // one's.
    fb::Status status;
    Firebird::IAttachment* attachment = nullptr;
    {
      // On the runner's thread: a server slow to answer leaves the window answering.
      LongCallTopic topic(QStringLiteral("Conectando con la base de datos"));
      impl_->gate.RunConnect([&] {
        attachment = Attach(impl_->name, impl_->params, given, impl_->serverTimeout, status);
      });
    }
    if (given) {
      SecureWipe(given->password);  // in place: the caller's copies share it
      refused = true;
    }
    if (!status.Failed()) return attachment;
    // Something listens there but does not answer as a Firebird server, or not in time.
    if (status.Has(isc_connect_reject))
      throw DatabaseError(
          QStringLiteral("No se puede conectar con el servidor de bases de datos: no ha "
                         "contestado en %1 segundos")
              .arg(impl_->serverTimeout),
          fb::EngineText(status.get()));
    // Only a refused login with a Login handler goes on to the prompt. Any other failure, such as
    // a missing file, is raised here.
    if (!Login || !status.Has(isc_login)) status.Check();
    // The prompt is offered the user name from the parameters, not the one typed in the previous
    // attempt.
    given = Login(LoginAttempt{UserName(impl_->params), refused});
    if (!given)
      throw DatabaseError(QStringLiteral(
          "No se ha conectado con el servidor: no se han dado el usuario y la contraseña"));
  }
}

void Database::Close() {
  if (!Connected()) return;
  // Rolling back and detaching wait for the server too: a stopped one is given its time.
  const fb::ServerCallWatch watch(impl_->attachment.get(),
                                  IsLocalFile(impl_->name)
                                      ? std::chrono::seconds(0)
                                      : std::chrono::seconds(impl_->serverTimeout));
  impl_->gate.Bind(nullptr);
  // Emitted while the attachment is still there, so listeners can let go of what depends on it.
  emit AttachmentClosing();
  // The loop walks a copy and the member is emptied first, so a transaction that detaches itself
  // meanwhile does not change the list being walked. The QPointers turn null for those already
  // destroyed.
  const auto transactions = impl_->transactions;
  impl_->transactions.clear();
  for (const QPointer<Transaction>& t : transactions)
    if (t) t->Abandon();
  impl_->ForgetAttachmentState();
  impl_->file.reset();
  fb::Status status;
  impl_->attachment->detach(&status);
  if (!status.Failed()) {
    impl_->attachment.release();  // detach released it
    return;
  }
  // After a failed detach the reference is still ours, so it is released here, before Check
  // raises: Connected() is false whichever way Close ends.
  impl_->attachment.reset();
  status.Check();
}

void Database::EnsureConnected() {
  if (!Connected()) Open();
}

// The dispatcher serves the whole process, so this reaches every connection of the embedded
// engine, not just one Database.
void Database::ShutdownEngine() {
  fb::Status status;
  fb::Ref<Firebird::IProvider> provider(fb::Master()->getDispatcher());
  // No timeout: the engine shuts down in this thread, so it is done when the call returns.
  provider->shutdown(&status, 0, fb_shutrsn_app_stopped);
}

void Database::LeaveTerminationSignalsToProgram() {
  // A non-zero answer to the confirmation step cancels a shutdown.
  const FB_SHUTDOWN_CALLBACK refuseOnSignal = [](const int reason, const int, void*) {
    // A signal gets 1 and is refused; any other reason gets 0, so ShutdownEngine, which gives
    // fb_shutrsn_app_stopped, still goes through.
    return reason == fb_shutrsn_signal ? 1 : 0;
  };
  ISC_STATUS_ARRAY status = {};
  if (fb_shutdown_callback(status, refuseOnSignal, fb_shut_confirmation, nullptr) != 0)
    throw DatabaseError(QStringLiteral("No se ha podido registrar el aviso de cierre"));
}

// Creates the file and detaches at once: no connection is left, and a Database has to Open it
// afterwards. The user named here becomes its owner.
void Database::CreateDatabaseFile(const QString& path, const QString& userName, WriteMode mode) {
  fb::Status status;
  fb::Disposable<IXpbBuilder> dpb(fb::Util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0));
  status.Check();
  dpb->insertString(&status, isc_dpb_user_name, userName.toUtf8().constData());
  dpb->insertInt(&status, isc_dpb_page_size, 8192);
  dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
  dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
  dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
  // Stored in the database itself, so it holds for later connections too. With 0 the system may
  // keep written pages in memory for a while: faster, but a power cut can lose them.
  dpb->insertInt(&status, isc_dpb_force_write, mode == WriteMode::Synchronous ? 1 : 0);
  status.Check();
  const unsigned dpbLength = dpb->getBufferLength(&status);
  const unsigned char* dpbBuffer = dpb->getBuffer(&status);
  status.Check();
  fb::Ref<Firebird::IProvider> provider(fb::Master()->getDispatcher());
  const QByteArray file = FileNameBytes(path);
  Firebird::IAttachment* attachment =
      provider->createDatabase(&status, file.constData(), dpbLength, dpbBuffer);
  // Raises when creation failed, so detach below has a real attachment to work on.
  status.Check();
  attachment->detach(&status);
  // A successful detach has already released the attachment; after a failed one it is released by
  // hand, before Check raises and the pointer is lost.
  if (status.Failed()) attachment->release();
  status.Check();
}
