#pragma once
// A dataset: rows read from the database on demand, a current record, and the edit cycle.
// Owns its fields and fetched rows; does not own its database, transaction or observers.
//
// Rows are fetched on demand: Open reads the first row only, so that there is a current record
// (a grid asks for its first screen through FetchMore); Last and Locate fetch what they must. Each
// fetched row keeps the raw fetched message; blob columns keep their id and are read when shown.

#include <QByteArrayView>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/db/DataEvents.h"
#include "toolkit/db/Field.h"
#include "toolkit/db/RowConflict.h"
#include "toolkit/db/SortColumn.h"

class Database;
class DatasetCore;
class Transaction;
struct WriteStatement;
namespace fb {
struct Layout;
}
namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

class Dataset : public QObject {
  Q_OBJECT
 public:
  explicit Dataset(QObject* parent = nullptr);
  ~Dataset() override;

  Database* GetDatabase() const;
  void SetDatabase(Database* database);
  Transaction* GetTransaction() const;
  void SetTransaction(Transaction* transaction);

  // Persistent fields: when set, the dataset exposes exactly these columns, in this order.
  void SetFieldNames(const QStringList& names);
  // Fields left out of grids (still readable and writable).
  void SetHiddenFields(const QStringList& names);

  DatasetState State() const;
  bool Active() const;
  bool Modified() const;  // a value reached the record since Edit or Insert

  void Open();   // connects the database and starts the transaction on demand
  void Close();  // discards unposted changes
  void First();
  void Prior();
  void Next();
  void Last();
  void Insert();
  void Edit();  // with no current row it becomes an Insert
  void Delete();
  void Post();
  void Cancel();
  // Settles a pending edit (posts when modified, cancels otherwise), re-reads, keeps the
  // position when the row still exists. While the current row is let go (a grid's screen far
  // from it), the held rows are read again instead and the current row stays let go: still the
  // current record, its values read again by its key, its place and number kept. Gone from
  // the result, or sorting elsewhere now, it is read again around as a held one is.
  void Refresh();
  // The same for a grid whose screen begins at the held row `shown`: while the current row is
  // let go, only the rows from that one on are read again (a screen's worth; those before it
  // come through FetchBefore).
  void RefreshFrom(int shown);
  bool Locate(const QString& fieldName, const QVariant& value);

  bool Bof() const;
  bool Eof() const;
  bool IsEmpty() const;

  int FieldCount() const;
  Field* Fields(int index) const;
  Field* FindField(const QString& name) const;    // nullptr when missing
  Field& FieldByName(const QString& name) const;  // Spanish DatabaseError when missing

  std::function<void(Dataset&)> AfterPost;
  std::function<void(Dataset&)> AfterDelete;
  // Asked when another user changed the row since it was read, before this user's change or
  // delete is written. Unset: the write is refused with a Spanish error.
  std::function<ConflictChoice(Dataset&, const RowConflict&)> OnRowConflict;
  // Told after a save that kept other users' changes to columns this user left alone (the
  // columns and the values they saved), once the write and AfterPost went through.
  std::function<void(Dataset&, const QList<RowConflictField>&)> OnOthersChangesKept;

  void AddObserver(DatasetObserver* observer);
  void RemoveObserver(DatasetObserver* observer);
  void DisableControls();  // counts; events are held back until the matching EnableControls
  void EnableControls();   // raises one DataSetChange when the count returns to zero

  // Whether rows far from the held ones are reached by key (an order that leaves no tie: a
  // table's own by its primary key, a query's own by its key, or one asked for that ends with
  // the key or walks an index holding it); otherwise they are read in sequence.
  bool KeyedPositioning() const;
  // Rows a move reads on in sequence before it asks the database for the row by key instead.
  void SetSequentialReach(int rows);
  // Rows held while the user scrolls before those far behind (or ahead of) the current row are
  // let go, in an order that reads them again by key up an index; the grid's rows then shift
  // (DataEvent::RowsLetGo) and the rows before the window come back through FetchBefore.
  void SetHeldRows(int rows);

  // The held rows are a window of the whole result. After a jump by key (Last, Locate on the
  // key, a Refresh far from the start) the rows before the window come through FetchBefore,
  // and row numbers count from the window's first row.
  bool CanFetchBefore() const;
  int FetchBefore(int maxRows);  // returns how many rows were put before row 0
  // Index in the whole result of row 0; -1 when not known (after a jump by key).
  int FirstRowIndex() const;
  // Rows of the result before row 0: counted by the database after a jump when count is set
  // (and kept from then on), otherwise -1 while not known.
  qint64 RowsBeforeWindow(bool count);
  // Whether RowsBeforeWindow was carried over a Refresh that found the current row where it
  // stood rather than counted: it differs only by what other users did meanwhile. Counting
  // the rows before the window (CountStep) makes it counted again.
  bool RowsBeforeWindowCarried() const;
  // Changes whenever the rows are read anew (open, refresh, another order or filter), not when
  // a move or a jump reads other rows of the same result.
  quint64 ResultGeneration() const;
  // Changes when the rows are read in another order or under another filter, or opened anew;
  // not when the same rows are read again.
  quint64 ShapeGeneration() const;

  // Row access for grids; never moves the current row.
  int RowCount() const;  // rows fetched so far, a pending inserted row included
  bool CanFetchMore() const;
  int FetchMore(int maxRows);  // returns how many rows were fetched
  int RecNo() const;           // index of the current row, -1 when none held is current
  // Whether the current row was let go with the rows around it as a grid's screen scrolled
  // far from it: it is still the current record (its fields read as ever, RecNo() is -1), is
  // held again when the grid reads its rows back, and is read again with the rows around it
  // by the first move or change that needs it (or HoldCurrent).
  bool CurrentLetGo() const;
  // The current row's place counted from row 0, held or let go (before row 0: below 0; after
  // the held rows: RowCount() or more); -1 when there is none.
  int CurrentPlace() const;
  // Whether the current row, let go, kept its place over a read of the rows anew away from it
  // rather than had it counted: it differs only by the rows other users added or took out
  // between it and the held ones meanwhile. Counting the rows before the window (CountStep)
  // counts it again.
  bool CurrentPlaceCarried() const;
  void HoldCurrent();    // reads the rows around the current row again when it was let go
  void MoveTo(int row);  // settles a pending edit first, like any move
  QString DisplayText(int row, int fieldIndex) const;
  QVariant RowValue(int row, int fieldIndex) const;

  // --- order, filter and search, all made by the database
  // Rows in this order (empty: the dataset's own), made total by the table's key unless an
  // index walk already orders the ties; re-reads at once when open, keeping the current row.
  // Blob fields cannot be ordered by.
  void SetOrder(const SortOrder& order);
  SortOrder Order() const;
  // Only the rows whose field starts with text, ignoring case and accents (text and integer
  // fields); re-reads at once, keeping the current row when it passes. Values travel as
  // parameters.
  void SetFilter(const QString& fieldName, const QString& text);
  void ClearFilter();
  bool Filtered() const;
  QString FilterField() const;
  QString FilterText() const;
  // Rows that pass the filter, counted by the database.
  qint64 CountRows();
  // The same count, or the count of the rows before the held ones, a slice at a time so that
  // a big result is counted between events: each step reads about `slice` rows (by the key,
  // where there is a single one: a range of values fitted to the keys' spread when it is an
  // integer, else that many rows in key order), adds them to rows and says whether the count
  // is done.
  class CountProgress {
   public:
    // All the rows that pass the filter, or (beforeWindow) the rows before row 0 and, when
    // the current row's place was carried (CurrentPlaceCarried), those before it.
    CountProgress() : CountProgress(false) {}
    explicit CountProgress(bool beforeWindow);
    ~CountProgress();
    CountProgress(CountProgress&&) noexcept;
    CountProgress& operator=(CountProgress&&) noexcept;

    bool BeforeWindow() const;
    bool Started() const;  // a step was taken
    bool Done() const;
    qint64 Rows() const;  // counted so far: all of them (or those before row 0) once done

    // Where the next slice starts; the dataset's own.
    struct State;

   private:
    friend class Dataset;
    std::unique_ptr<State> state_;
  };
  // What counts learned of where the rows lie: how many rows that pass the filter come before
  // a value of the integer key, at the places where the counts' slices began. A count of the
  // rows before the held ones in the key's own order starts from the nearest such place
  // before them rather than from the first row, so a far row costs a short stretch. Owned by
  // whoever counts; belongs to one order and filter and forgets itself when either changes. A
  // place learned before another user may have added or taken out rows is still a good guess:
  // a count from it is carried (RowsBeforeWindowCarried), not counted.
  class CountMarks {
   public:
    CountMarks();
    ~CountMarks();
    CountMarks(CountMarks&&) noexcept;
    CountMarks& operator=(CountMarks&&) noexcept;

    void Clear();  // this program added or took out rows: every place moved
    // Another user may have added or taken out rows since (the places counted longer ago than
    // that, when given: a database that tells nothing of other users' changes).
    void Stale(qint64 olderThanMs = 0);
    void DropStale();  // only places counted since then are to be used
    bool Empty() const;
    int Size() const;

    struct State;

   private:
    friend class Dataset;
    std::unique_ptr<State> state_;
  };
  bool CountStep(CountProgress& progress, int slice, CountMarks* marks = nullptr);
  // Moves to the first row of the current order whose field starts with text, ignoring case
  // and accents; the database says which row when it is not fetched yet. False: none.
  bool FindFirst(const QString& fieldName, const QString& text);
  // The same search as the user types, in steps that each hold the caller briefly. StartFind
  // moves at once to the first row that the database's index finds for the text as typed and
  // in its capitalisations (a whole-number column: the ranges of values whose digits begin
  // with it), going on from the last match when the text only grew. FindStep then compares,
  // ignoring case and accents, a slice of the rows from where the search stands up to that
  // row, and moves to an earlier one it finds; it says whether the search is over. A new
  // StartFind drops what the last one left; so does reading the rows anew.
  class FindProgress {
   public:
    FindProgress();
    ~FindProgress();
    FindProgress(FindProgress&&) noexcept;
    FindProgress& operator=(FindProgress&&) noexcept;

    bool Found() const;  // the current row is a match
    bool Done() const;   // no earlier row can match

    // What the search found and where it stands; the dataset's own.
    struct State;

   private:
    friend class Dataset;
    std::unique_ptr<State> state_;
  };
  void StartFind(FindProgress& progress, const QString& fieldName, const QString& text);
  bool FindStep(FindProgress& progress, int slice);
  // The next (or previous) such row after the current one; false when there is none.
  bool FindNext(const QString& fieldName, const QString& text, bool forward);
  // Reads every row of the current order and filter through a cursor of its own (the rows
  // fetched here stay as they are), handing take each row's values of these fields as text:
  // numbers with the decimal comma, dates dd/MM/yyyy, a memo's whole content, null as empty.
  // take returns false to stop. Returns the rows handed over.
  qint64 ReadAllAsText(const QStringList& fieldNames,
                       const std::function<bool(const QStringList&)>& take);
  // The same texts in UTF-8, formatted straight from the fetched messages, for a reader that
  // writes every row out: the views (null ones for null) last until take returns.
  qint64 ReadAllAsUtf8(const QStringList& fieldNames,
                       const std::function<bool(const std::vector<QByteArrayView>&)>& take);

 protected:
  // What a kind of dataset supplies: the statements it reads and writes with.
  virtual QString SelectStatement() = 0;
  virtual void PrepareWriting() = 0;  // builds or checks the insert/modify/delete statements
  virtual void WriteInsert() = 0;
  virtual void WriteModify() = 0;
  virtual void WriteDelete() = 0;
  virtual void RefreshCurrentRow() = 0;
  // Re-reads the current row by its identity as read, under a row lock; nullptr: no check
  // before writing.
  virtual WriteStatement* RowCheckStatement() { return nullptr; }
  // The select with a filter ("where" text without the word, empty: none) and an order ("order
  // by ..." text), reading the same columns as SelectStatement; empty when this kind cannot.
  // A kind gives it only when its own order is by its key columns, ascending.
  virtual QString OrderedSelect(const QString& where, const QString& orderBy);

  // What a kind may use to do so.
  QStringList FieldNames() const;  // the persistent fields, empty when none were set
  // Columns read but never exposed as fields (a table's row identifier).
  void SetInternalColumns(const QStringList& columns);
  // Columns that identify a row again after a re-read; empty: by position.
  void SetKeyColumns(const QStringList& columns);
  void SetSelectParam(int index, const QVariant& value);
  // Index of a column of the select's result, -1 when missing (valid while open).
  int ColumnIndex(const QString& name) const;
  // The Firebird handles, connecting and starting on demand; not owned.
  Firebird::IAttachment* AttachmentHandle();
  Firebird::ITransaction* TransactionHandle();
  // Runs a writing statement with its parameters bound from the current record (":NAME" the
  // current value, ":OLD_NAME" the value as read); output gets a RETURNING row or a select's
  // row. Returns the rows it changed.
  unsigned RunWrite(WriteStatement& statement, char* output = nullptr);
  // Values a write returned (RETURNING) go into the record being posted, columns by name.
  void TakeReturned(const fb::Layout& from, const char* message);
  // A re-read of the current row replaces the stored one, columns by name.
  void StoreRefreshedRow(const fb::Layout& from, const char* message);
  // The columns of the record being saved whose value differs from the stored row (after the
  // row check: as stored now), in column order; a save writes only these.
  std::vector<int> EditedColumns() const;

 private:
  friend struct DatasetRevival;  // puts the dataset back after the connection was lost
  void CheckFileWritable() const;

  std::unique_ptr<DatasetCore> core_;
};
