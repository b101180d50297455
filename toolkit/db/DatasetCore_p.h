#pragma once
// Private to the data layer: the state behind a Dataset, in parts that each own one thing and
// are the only code that writes it (the settings, the prepared select and its layout, the
// fields, the rows in their order, the position, the record's state, the order while open, the
// counts of the result's reads, the reads of the result kept open, the blob contents, the edit
// buffer, the observers), and what reads and writes values across them. The database and the
// transaction are only referred to.

#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/db/BlobValues_p.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/DatasetNotifier_p.h"
#include "toolkit/db/DatasetPosition_p.h"
#include "toolkit/db/DatasetSettings_p.h"
#include "toolkit/db/DatasetShape_p.h"
#include "toolkit/db/DownwardCutLadder_p.h"
#include "toolkit/db/EditBuffer_p.h"
#include "toolkit/db/FieldSet_p.h"
#include "toolkit/db/FirebirdApi_p.h"
#include "toolkit/db/IndexWalks_p.h"
#include "toolkit/db/KeptPlaces_p.h"
#include "toolkit/db/KeyedOrder_p.h"
#include "toolkit/db/MessageLayout_p.h"
#include "toolkit/db/PreparedSelect_p.h"
#include "toolkit/db/Prepared_p.h"
#include "toolkit/db/ReadAhead_p.h"
#include "toolkit/db/ReadCursors_p.h"
#include "toolkit/db/RecordState_p.h"
#include "toolkit/db/ResolvedOrder_p.h"
#include "toolkit/db/ResultGenerations_p.h"
#include "toolkit/db/RowIndex_p.h"
#include "toolkit/db/Transaction.h"

class FieldImpl;

// Rows read before the first held one when a move goes past it, and kept before the current
// row when rows are re-read around it.
inline constexpr int kBatchBefore = 64;

class DatasetCore {
 public:
  explicit DatasetCore(Dataset& owner);
  ~DatasetCore();

  Dataset& self;
  QPointer<Database> database;
  QPointer<Transaction> transaction;
  DatasetSettings settings;  // fields and columns asked for, the select's parameters, limits
  DatasetShape shape;        // order and filter the database adds to the select

  RecordState record;  // browsed, edited or inserted, and whether the edit changed a value

  PreparedSelect prepared;  // the select, the layout of its rows, the reads by key's statements
  FieldSet fields;

  RowIndex rows;
  DatasetPosition position;  // the current row and where the held rows lie in the result
  EditBuffer edit;
  BlobValues blobs;
  DatasetNotifier events;

  // --- order, and the rows held as a window of the result
  ResolvedOrder resolved;         // the order while open, and whether it is keyed
  ResultGenerations generations;  // the reads of the result anew, the changes of its select
  // The current row as read while it is let go (position.CurrentLetGo()).
  std::vector<char> letGoRow;
  // The reads of the result kept open between calls: the rows after the held ones and those
  // before them.
  ReadAhead ahead;
  ReadBehind behind;
  // In an order the engine sorts, the places of the rows let go before the held ones.
  KeptPlaces placesBefore;
  IndexWalks walks;  // whether an index walks the order's leading columns each way
  // The lower bounds found by reads against the walk, kept for their next pieces; one for each
  // reading direction.
  DownwardLadder laddersAgainstWalk[2];

  // --- rows
  // The row number that stands for the current row while it is let go (RowBuffer and the
  // values read it from letGoRow).
  static constexpr int kLetGoRow = -2;
  int RowCount() const { return rows.Count(); }
  int Current() const { return position.Current(); }
  // The current record's row: Current(), or kLetGoRow while the current row is let go.
  int RecordRow() const { return position.CurrentLetGo() ? kLetGoRow : Current(); }
  // The order while open, key included when keyed; keyed: a total order, far rows are reached
  // by key.
  const std::vector<OrderColumn>& Order() const { return resolved.Columns(); }
  bool Keyed() const { return resolved.Keyed(); }
  const fb::Layout& Layout() const { return prepared.Layout(); }
  bool Editing() const { return record.Editing(); }
  const char* RowBuffer(int row) const;  // the edit buffer for the row being edited
  const char* RecordBuffer() const;      // current record; nullptr when there is none
  // The first held row as read, the row the reads and counts towards the start go from (a
  // pending insertion is no row of the result); nullptr when none.
  const char* FirstHeldRow() const;
  // Whether two rows as read hold the same values in every column of the order (in a keyed
  // order: are the same row, in the same place).
  bool SamePlace(const char* a, const char* b) const;
  int FetchRows(int maxRows, bool notify);
  void FetchAll(bool notify);
  void OpenCursor();  // binds the select's parameters and opens its cursor
  // The read ahead's cursor, its parts left for going on.
  void CloseCursor() noexcept { ahead.CloseCursor(); }
  void CloseBeforeCursor() noexcept { behind.Close(); }
  // Prepares the kind's select (base) with the shape's order and filter (DatasetOrder.cpp).
  void PrepareSelect(Firebird::ITransaction* handle, const QString& base);
  // The select's own parameters, then the filter's, then extra (a search's); trailing ones
  // are left to the caller, from the index returned.
  int BindSelectParams(fb::Prepared& statement, const std::vector<QVariant>& extra = {},
                       int trailing = 0);
  // The shape's order columns for the order asked for, and those that break the ties of an
  // index walk should the engine sort instead.
  void ResolveOrder(std::vector<OrderColumn>& tieBreak);

  // --- values
  Firebird::IAttachment* Attachment();
  Firebird::ITransaction* TransactionHandle();
  QVariant ColumnValue(int column, int row) const;  // blobs: content
  // The value as read, before the edit (null for a row being inserted).
  QVariant OldValue(int column) const;
  int ColumnIndex(const QString& name) const { return Layout().IndexOf(name); }
  // Binds one parameter of a writing statement: the column's current value (or as read).
  void BindColumn(fb::Prepared& statement, int param, int column, bool old);
  // Takes a re-read of the current row: columns by name, blob ids included.
  void StoreRefreshedRow(const fb::Layout& from, const char* message);
  // Takes values a write returned (RETURNING) into the edit buffer, columns by name.
  void TakeReturned(const fb::Layout& from, const char* message);
  QByteArray BlobContent(int column, int row) const;

  // --- window (DatasetWindow.cpp)
  // Whether the select's order is keyed, once it is prepared: the dataset's own key order.
  void ResolveKeyedOrder();
  // Whether column is the whole unique key of a keyed order.
  bool IsKeyColumn(int column) const;
  // Rows read in sequence from the held ones before a jump by key, within the reach.
  void FetchWithinReach(bool notify);
  // The rows from the first one on, as Open reads them.
  void ReopenAtStart();
  // The last rows of the result; the current row is the last one.
  void JumpToEnd();
  // The rows around a row (its values in a message of the layout): up to rowsBefore rows
  // before it and the rows from it on. The current row is that row, or the next one when it
  // is gone.
  void AnchorAt(const char* row, int rowsBefore);
  // The cursor reads on from the rows after this one (a message of the layout).
  void ContinueAfter(const char* row);
  // Rows before row 0, put in front of the held ones.
  int FetchBefore(int maxRows, bool notify);
  // After a scroll on (or back) has read rows: when more than heldRows are held, those far
  // behind (or ahead of) the current row are let go, so that memory follows the screen. Only
  // in an order whose rows are read again by key up an index both ways, and not while an
  // edit or insertion is pending.
  // The rows kept are those near the screen: the current row's, or a grid's (the row it
  // shows); the current row far from a grid's screen is let go with the others. It stays the
  // current record and is held again when it is read again (RetakeCurrent), or read around
  // when a move or a change needs it (BringBackCurrent).
  void LetGoBehind(bool notify, int screen = -1);
  void LetGoAhead(bool notify, int screen = -1);
  // Of the rows [first, first + count) just read: the current row let go, held again.
  void RetakeCurrent(int first, int count);
  // The rows around the current row, read again when it was let go (announced as a new
  // window); nothing otherwise.
  void BringBackCurrent();
  // The row whose key column holds the probe's value, read from the database.
  bool ReadByKey(int column, const char* probe, std::vector<char>& row);

  // --- reading the rows again (DatasetRefresh.cpp)
  // The row as it stands now, by every key column of the row given (a message of the layout);
  // false when the result holds it no more.
  bool ReadAgainByKey(const char* row, std::vector<char>& now);
  // While the current row is let go: the rows read again from the held row `from` on (at
  // least `count` of them, those before it to come through FetchBefore), the current row's
  // values read again by its key, and the current row still let go at its place, the rows
  // before the window carried. False, with nothing changed, when the current row is not let
  // go, or is gone from the result or moved in the order.
  bool ReadAgainAwayFromCurrent(int from, int count);
  // Opens the read ahead on its next part; false when none is left.
  bool OpenNextCursorPart();
  // Rows of the result before row 0, counted by the database.
  qint64 CountBeforeWindow();
  // Rows of the result before this one (a row of its layout), counted by the database.
  qint64 CountBefore(const char* row);
  // The key column that counts go by a slice at a time, -1 when the kind's select cannot be
  // read in key order from a given key on.
  int SliceKey() const;
  // Of an integer slice key, the highest value its type holds; 0 for other keys, which are
  // sliced by a number of rows instead of a range of values.
  qint64 SliceKeyHighest() const;
  // Of the rows that meet bounds (conditions on the slice key, with their values), at most
  // `rows` of them in key order when rows is above 0: how many there are, the highest key,
  // and how many pass the filter and, when given, the part (its values from anchor).
  struct SliceCount {
    qint64 read = 0;
    QVariant last;
    qint64 passed = 0;
  };
  SliceCount CountSlice(const SeekCondition* part, const std::vector<char>& anchor,
                        const QString& bounds, const std::vector<QVariant>& boundValues, int rows);
  // The first row in the order after (forward) or before the given row (nullptr: from the
  // start) that meets the condition, read from the database.
  bool FindBeyond(const QString& condition, const std::vector<QVariant>& params, const char* from,
                  bool forward, std::vector<char>& row, bool inclusive = false);
  // Of the next `slice` rows in the order after a row (nullptr: from the start): the first
  // that meets the condition, into found (returns true), or else the last of them, into last
  // (left empty when no row is left).
  bool ScanSlice(const QString& condition, const std::vector<QVariant>& params, const char* after,
                 int slice, std::vector<char>& found, std::vector<char>& last);
  // Whether any row meets the condition, asked without an order so that an index on the
  // condition's column finds it at once.
  bool AnyRowMeets(const QString& condition, const std::vector<QVariant>& params);
  // Whether the order's rows from a bound on come up an index, so that a slice of them costs
  // its own rows only (the engine does not sort the rest first).
  bool OrderWalksIndex();

  // --- rows let go by their places, in an order the engine sorts (LetGoPlaces.cpp)
  // Whether rows let go keep their places (their keys in the order as read) and are read
  // again by key from them, the order being one the engine sorts (worked out by LetsRowsGo).
  bool KeepsPlaces() const { return keepsPlaces_; }
  // Keeps the places of the held rows [first, first + count), about to be let go, on the
  // places before the held ones (ahead false) or on the read ahead's.
  void KeepPlaces(int first, int count, bool ahead);
  // Up to maxRows rows of the places, nearest first, each read again by key; the places of
  // rows gone meanwhile (deleted, or no longer passing the filter) are passed over.
  std::vector<std::vector<char>> ReadPlaces(KeptPlaces& places, int maxRows);
  // Rows before row 0 read again from placesBefore, put in front of the held ones; 0 when
  // none is kept there.
  int FetchBeforeByPlaces(int maxRows, bool notify);
  // The rows around the current row let go, read again from the places kept; false when its
  // place is not kept.
  bool ReadAroundByPlaces(const char* current);
  // Primero without a new sort in an order the engine sorts: the first rows read again from
  // the places kept back to the first row, the held ones and those between joining the read
  // ahead's places. False (nothing done) when the places kept do not reach the first row.
  bool FirstWithoutSort();
  // Whether a row read is the row once read as asRead: at the same place of the order, or,
  // where places are kept, the same key (its place is the one it was read at).
  bool IsTheRow(const char* row, const char* asRead) const;

  // --- reads cut where an index walk says (KeyedOrderCuts.cpp)
  // Whether the order's leading columns come up an index and its key only breaks their ties:
  // reads of many rows then go piece by piece, so the engine never sorts more than a piece.
  bool CutsReads() const;
  // Whether an index walks the leading columns in the order's direction (forward) or the
  // other way.
  bool WalkServed(bool forward);
  // A part of many rows in pieces: up to the row `rows` rows into it by the index walk, then
  // going on (see CutAt); false, and no pieces, when the part is not to be cut.
  bool CutPart(const SeekCondition& part, const char* anchor, bool forward, int rows,
               std::vector<SeekCondition>& pieces, const QString& condition = {},
               const std::vector<QVariant>& params = {});
  // Of the part's rows that meet the condition, the first in the reading direction: the first
  // by the index walk, then the first of its ties; false when the part is not to be read so
  // (handled false: nothing was asked) or no row meets it (found false).
  bool FirstByWalk(const QString& condition, const std::vector<QVariant>& params,
                   const SeekCondition& part, const char* anchor, bool forward, bool& found,
                   std::vector<char>& row);
  // The first row up the index that walks the order's leading columns (all of them when it
  // walks the whole order) that meets the condition, its ties left unsorted: one probe of the
  // index (FoldedWalk.cpp).
  bool FirstUpTheWalk(const QString& condition, const std::vector<QVariant>& params,
                      std::vector<char>& row);
  // For an order the engine sorts: of the next `rows` rows in the slice key's order after the
  // key value fromKey (invalid: from the first), the first in the dataset's order that meets
  // the condition and comes after `after` and before `before` (nullptr: no such bound), into
  // found; lastKey: the key of the last of those rows, invalid when none was left. Each call
  // costs its own rows only (SortedSlices.cpp).
  bool FirstInKeySlice(const QString& condition, const std::vector<QVariant>& params,
                       const char* after, const char* before, const QVariant& fromKey, int rows,
                       std::vector<char>& found, QVariant& lastKey);
  // The first row of a statement read with the part's values, or none.
  bool FirstOf(const QString& where, const std::vector<QVariant>& params, const SeekCondition* part,
               const char* anchor, bool reversed, std::vector<char>& row);
  // Of a part with a strict lower bound on a walked text column (a read towards higher values,
  // up the walk), the same part from the first value above the bound on, inclusive, with the
  // row (from) whose values it takes.
  enum class TieStep {
    NotStepped,    // the part is not one, or the value found is not above the bound
    Stepped,       // above and from are set
    NoValueAbove,  // the part has no row
  };
  TieStep StepPastTies(const SeekCondition& part, const char* anchor, bool forward,
                       SeekCondition& above, std::vector<char>& from);
  // A part read against the only walk the index gives, in pieces from its top down (true and
  // no pieces: the part has no row); false when it is not to be cut so (the read goes
  // towards higher values).
  bool CutAgainstWalk(const SeekCondition& part, const char* anchor, bool forward, int rows,
                      std::vector<SeekCondition>& pieces);
  // Whether the row (a message of the layout) meets the condition, asked by its key.
  bool AnchorMeets(const QString& condition, const std::vector<QVariant>& params,
                   const char* anchor);
  // The cursor from the first row on, read piece by piece.
  void OpenCutFromStart();

  // --- protocol
  void Notify(DataEvent event, Field* field = nullptr, int row = -1, int count = 0) {
    events.Notify(event, field, row, count);
  }
  void SetState(DatasetState next);
  void SetModified(bool on) { record.SetModified(on); }
  // Tells the observers that the current row changed, when a move of the position did.
  void AnnounceMove(bool moved) {
    if (moved) Notify(DataEvent::Scroll, nullptr, Current());
  }
  void Settle();  // posts a modified edit, cancels an unmodified one
  void CheckActive() const;
  void CheckEditing(const QString& fieldName) const;
  void BuildFields();
  void Clear() noexcept;

 private:
  fb::Prepared& KeyedStatement(const QString& sql);
  // The select with a condition and an order: the kind's own for its own order, otherwise the
  // shaped select.
  QString KeyedSelect(const QString& where, const QString& orderBy) const;
  // Binds the select's own parameters, then the filter's, the extra ones, and a seek
  // condition's from the row.
  void BindSeek(fb::Prepared& statement, const SeekCondition* seek, const char* row,
                const std::vector<QVariant>& extra = {});
  // Up to maxRows rows before the row in the order (nullptr: the last ones), nearest first,
  // going on with the open read towards the start when it stopped at this row; fewer only
  // when the start is reached.
  std::vector<std::vector<char>> ReadBefore(const char* row, int maxRows);
  // The read towards the start goes on from the first held row.
  void KeepBeforeFront();
  // Whether reads towards lower values go by ranges of the first order column's values.
  bool ReadsBackwardByRanges() const;
  // The lowest (or highest) value of the first order column, by index probes; false: no rows.
  bool EdgeValue(bool highest, qint64& value);
  // The smallest value of the first order column at or above from (none: of all); false when
  // there is none.
  bool FirstAtLeast(std::optional<qint64> from, qint64& value);
  // Starts the ranges under a part that bounds the first column alone (or under no part: from
  // the end); false when no row lies there.
  bool StartBackwardRanges(const SeekCondition& part, int wanted);
  // Opens the read behind on its next range; false when none is left.
  bool OpenBackwardRange();
  // Whether rows let go can be read again cheaply: the order is keyed and walks an index
  // towards the end and towards the start (worked out once an order).
  bool LetsRowsGo();
  // Keeps the current row's values when it is among the rows [first, first + count) about to
  // be let go.
  void KeepLetGoCurrent(int first, int count);
  // Opens the cursor on the rows beyond the row, read part after part.
  void OpenCursorBeyond(std::vector<SeekCondition> parts, const char* row);
  // Opens the read ahead a let-go left deferred; false when no part of it has a row.
  bool OpenDeferredRead();
  // Runs a query to its end (at most maxRows rows), keeping the messages.
  std::vector<std::vector<char>> ReadAll(fb::Prepared& statement, int maxRows);
  void DropRows();

  std::vector<char> fetchBuffer_;  // one message as the cursor delivers it
  // Whether LetsRowsGo's order walks an index both ways, and for which order it was found.
  bool walksBothWays_ = false;
  bool keepsPlaces_ = false;
  quint64 walksShape_ = 0;
};
