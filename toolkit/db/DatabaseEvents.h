#pragma once
// The database events one connection listens for (names posted by triggers with POST_EVENT),
// delivered without polling. Made on first use as a child of its connection, and so goes with
// it; owns its event request, not the connection.
//
// The engine tells the counts on a client thread of its own; they are handed to the thread of
// the connection (the user-interface one) and only there compared, announced and asked for
// again. The first delivery after a name is asked for only tells its count so far, which is
// nobody's news. Commits of this program's own changes are announced beforehand with
// ExpectOwn, so that what they post is not taken for another user's work.
//
// Through a server the events come over a second connection that the client library opens to
// the server's event port (RemoteAuxPort), on the host of the database name. When that cannot
// be had, Unavailable is raised once and the connection goes on without events.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Database;

class DatabaseEvents : public QObject {
  Q_OBJECT
 public:
  // The events of database, made when first asked for.
  static DatabaseEvents* Of(Database* database);
  ~DatabaseEvents() override;

  // Listens for name from now on (counted: every Listen is matched by one Ignore). Asks the
  // engine at once when connected, else when the connection opens.
  void Listen(const QString& name);
  void Ignore(const QString& name);
  bool Listening(const QString& name) const;
  // This program is about to commit changes posting name count times; the matching delivery
  // is not announced. Undo with ForgetOwn when the commit fails.
  void ExpectOwn(const QString& name, int count = 1);
  void ForgetOwn(const QString& name, int count = 1);
  // Whether events could not be had on this connection (Unavailable was raised).
  bool Unavailable() const { return !failure_.isEmpty(); }

 signals:
  // Other connections committed work that posted name count times since the last delivery.
  void Posted(const QString& name, int count);
  // The engine refused to deliver events (the server's event port cannot be reached): a
  // Spanish sentence, raised once per connection.
  void EventsUnavailable(const QString& message);

 private:
  class Callback;
  explicit DatabaseEvents(Database* database);
  // Asks the engine for the names listened for, with the counts known so far.
  void Queue();
  void Cancel() noexcept;
  // The counts of the outstanding first answer to a request asking for name, for the names
  // with none known yet.
  void LearnFirstCounts(const QString& name);
  // On the connection's thread: the counts of one delivery of request `request`.
  void Delivered(quint64 request, const QByteArray& counts);

  Database* const database_;
  QHash<QString, int> listeners_;  // name -> how many listen
  struct Count {
    bool known = false;  // its first delivery came
    quint32 value = 0;
    int own = 0;  // posts of this program's commits not delivered yet
  };
  QHash<QString, Count> counts_;
  QStringList queued_;  // the names of the request asked for, in its order
  struct Request;
  std::unique_ptr<Request> request_;
  quint64 requestSerial_ = 0;
  // The request being asked for now, while the call waits in an event loop: its first answer
  // may come before the call returns, and is handed on once the request is in place.
  quint64 asking_ = 0;
  std::optional<QByteArray> earlyAnswer_;
  bool retryQueued_ = false;
  QString failure_;
};
