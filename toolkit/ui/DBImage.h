#pragma once
// Shows the picture held in a blob field of a data source's current record, stretched to fill
// the control, and lets the user put a picture in or take it out: the context menu and keys
// load a file, save the stored bytes to a file, copy, paste and remove, and a picture file
// dropped on the control loads it. Owns its data link (through FieldBinding), its actions and
// its decoded picture; the data source is not owned.
//
// A change starts an edit as typing does and is written into the record at once, so saving,
// cancelling and the dataset's Modified flag work as for any other value. The blob is read only
// when the control paints while visible, so pictures on hidden pages are never fetched; a blob
// that is null or not a picture shows an empty control.

#include <QFrame>
#include <QImage>

#include "toolkit/ui/FieldBinding.h"

class QAction;
class QMenu;

class DBImage : public QFrame, public FieldBinding {
  Q_OBJECT
 public:
  explicit DBImage(QWidget* parent = nullptr);
  ~DBImage() override;

  // How many times the control has read its blob (each read goes to the database).
  int BlobReads() const { return blobReads_; }
  // The picture last read; null when none was read yet or the blob is not a picture.
  QImage Picture() const { return picture_; }

  // The context menu's entries, in menu order: load, save as, copy, paste, remove. Each also
  // works by its key while the control has the focus.
  QList<QAction*> PictureActions() const;

 signals:
  // Every key press that reaches the control, before it handles it; the actions' keys are
  // taken by the actions first.
  void keyPress(QKeyEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Invalidate();  // drops the picture; the next paint reads the blob again
  void FieldRebound() override { Invalidate(); }
  void LoadPicture();
  QByteArray StoredBytes() const;
  bool CanChange() const;
  void UpdateActions();

  void LoadFromFileDialog();
  void SaveToFileDialog();
  void CopyToClipboard();
  void PasteFromClipboard();
  void RemovePicture();
  // Writes bytes (null: no picture) into the record, starting an edit when needed.
  void Store(const QByteArray& bytes);

  QAction* load_;
  QAction* saveAs_;
  QAction* copy_;
  QAction* paste_;
  QAction* remove_;
  QMenu* menu_;
  QImage picture_;
  bool loaded_ = false;
  bool storedEmpty_ = false;  // the last read found no bytes (null or an empty blob)
  int blobReads_ = 0;
};
