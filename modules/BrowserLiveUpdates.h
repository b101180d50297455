#pragma once
// Keeps a browser's grid up to date with what other users commit: when its table announces
// its changes (the change-event trigger), the browser listens for them from the moment it
// opens, and on each one re-reads the rows on show, keeping the current row, the order, the
// filter and the place of the rows on screen. A pending edit or insertion is never touched:
// the re-read waits until it is posted or cancelled. Rows that another user added or changed
// are tinted for a moment, rows deleted stay struck through for that moment, and the status bar
// says how many rows other users changed since the user last looked. Owned by the browser; refers
// to its grid and dataset, which outlive it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class DBGrid;
class RecordCounter;
#include "toolkit/db/DatabaseEvents.h"
class Dataset;
class DataSource;
class QWidget;

class BrowserLiveUpdates : public QObject {
  Q_OBJECT
 public:
  // How long changed rows stay tinted.
  static constexpr int kMarkMilliseconds = 3000;

  // Listens when the dataset's table announces its changes; otherwise does nothing at all.
  BrowserLiveUpdates(QWidget* browser, DBGrid* grid, DataSource* source);
  ~BrowserLiveUpdates() override;

  bool Active() const { return events_ != nullptr; }
  // The grid's record counter, told of every change of other users, so that it trusts what it
  // counted until one comes; not owned.
  void TellCounter(RecordCounter* counter);
  // Rows other users changed since the user last looked (pressed a key or clicked in the
  // browser).
  int UnseenChanges() const { return unseen_; }
  // What the status bar says of them; empty when nothing.
  QString Note() const { return note_; }
  static QString NoteFor(int changes);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Posted(const QString& name, int count);
  // Re-reads now when it may: the dataset browsing, the browser on show; else once it may.
  void RefreshWhenFree();
  void Refresh();
  void ShowNote(const QString& text);
  void Looked();

  QPointer<QWidget> browser_;
  QPointer<DBGrid> grid_;
  QPointer<DataSource> source_;
  QPointer<DatabaseEvents> events_;
  QPointer<RecordCounter> counter_;
  QString eventName_;
  QStringList key_;  // the table's key columns: how a row is told again after a re-read
  bool pending_ = false;
  bool queued_ = false;
  int unseen_ = 0;
  QString note_;
  QTimer unmark_;
};
