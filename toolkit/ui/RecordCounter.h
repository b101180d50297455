#pragma once
// "Registro 5 de 42" under a grid, with a note while a filter is on. The total comes from the
// rows fetched when they are all there, else from the database (a count of the filtered rows);
// after a jump far from the start the row's place needs the rows before the held ones, known
// from the total when the held rows reach the end and counted otherwise. Counts run a slice at
// a time between events, so that neither the first screen nor the user waits for them, and
// only while the counter is shown. The total is then kept up to date by the user's own inserts
// and deletes; when the same rows are read anew (after every save) it stays on show and is
// counted again in the background only after a pause, never for each save. Where the database
// tells of other users' changes as they are committed (OthersChanged), nothing counted is
// counted again until one is told. The places that counts passed are kept, so that a row picked
// far away is counted from the nearest of them rather than from the first row. Owns its link;
// the data source is not owned.

#include <QElapsedTimer>
#include <QLabel>
#include <memory>

#include "toolkit/db/Dataset.h"

class DataSource;
class QTimer;

class RecordCounter : public QLabel {
  Q_OBJECT
 public:
  explicit RecordCounter(QWidget* parent = nullptr);
  ~RecordCounter() override;

  void SetDataSource(DataSource* source);
  // The text now, counting at once what is still unknown.
  QString CurrentText();

  // A total still on show after the user's own saves is counted again only after this pause
  // (or twenty times its last count's time, when longer), when shown.
  static constexpr int DefaultRecountPauseMs = 5000;
  void SetRecountPause(int ms);
  // Whether a count goes on now (slice after slice), rather than waiting for its turn.
  bool Counting() const;
  // Whether a count is to come: going on now, or waiting for its turn or for the pause.
  bool CountAhead() const;

  // Whether every change other users commit to the rows is told through OthersChanged: then
  // the numbers known are trusted until one is. Off by default: a total carried over a
  // re-read is counted again after the pause.
  void SetChangesAnnounced(bool announced);
  bool ChangesAnnounced() const { return announced_; }
  // Another user (or another part of this program) committed a change to the rows: what is
  // on show stays, and is counted again after the pause.
  void OthersChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Link;
  void Follow();
  QString Compose();
  // Rows before the held ones: the dataset's, or the total's rest when the held rows reach
  // the end; -1 while not known.
  qint64 RowsBefore(Dataset& dataset) const;
  bool TotalKnown(Dataset& dataset) const;  // counted for the rows as now read
  bool TotalShown(Dataset& dataset) const;  // known, or still good to show while recounted
  bool Unknown(Dataset& dataset) const;
  // The total is to be counted now: unknown, or shown but due for a recount.
  bool TotalWanted(Dataset& dataset) const;
  bool Pending(Dataset& dataset) const;  // something to count now
  bool RowsBeforeDue(Dataset& dataset) const;
  // Counted since the last change told (serial: othersSerial_ when the count began).
  bool Trusted(quint64 serial) const { return announced_ && serial == othersSerial_; }
  bool RowsBeforeTrusted() const;
  // The rows before the held ones, or the place of the current row let go, were carried over
  // a re-read of the rows rather than counted in them.
  static bool Carried(Dataset& dataset);
  // The rows before the held ones, when newly known in another way than carried, are known as
  // of now.
  void NoteRowsBefore(Dataset& dataset);
  qint64 Pause() const;
  void AgeMarks();
  int RecountWait() const;  // ms until a shown total may be counted again
  // One slice of what is still unknown; true when nothing is left to count.
  bool CountStep(Dataset& dataset);
  void Forget();

  std::unique_ptr<Link> link_;
  QTimer* stepper_ = nullptr;
  qint64 counted_ = -1;            // the database's total (inserts and deletes since then included)
  quint64 countedGeneration_ = 0;  // the dataset's result that counted_ belongs to
  quint64 countedShape_ = 0;       // and its order and filter
  quint64 totalGeneration_ = 0;    // the result that total_ is counting
  Dataset::CountProgress total_;
  Dataset::CountProgress before_{true};
  bool failed_ = false;  // a count failed; not tried again until the rows are read anew
  int recountPauseMs_ = DefaultRecountPauseMs;
  QElapsedTimer sinceCount_;     // since the last count finished
  qint64 lastCountMs_ = 0;       // the time its slices took
  qint64 countingMs_ = 0;        // the time the slices of the total being counted took
  qint64 beforeCountingMs_ = 0;  // the same for the rows before the held ones
  int slice_;                    // rows a slice reads, fitted to how fast the database answers
  Dataset::CountMarks marks_;    // where earlier counts stood
  bool announced_ = false;
  quint64 othersSerial_ = 0;      // changes told so far
  quint64 countedSerial_ = 0;     // othersSerial_ when the total on show began to be counted
  quint64 totalStartSerial_ = 0;  // the same for the total being counted
  quint64 beforeStartSerial_ = 0;
  quint64 beforeSerial_ = 0;  // othersSerial_ when the rows before the held ones were known
  quint64 beforeGeneration_ = 0;
  bool beforeNoted_ = false;        // beforeSerial_ and beforeGeneration_ are set
  quint64 seenAddedOrRemoved_ = 0;  // the connection's RowsAddedOrRemoved when last looked
  void FitSlice(qint64 ms);
};
