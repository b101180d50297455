#pragma once
// Shows the picture held in a blob field of a data source's current record, stretched to fill
// the control. Owns its data link (through FieldBinding) and its decoded picture; the data
// source is not owned.
//
// The blob is read only when the control paints while visible, so pictures on hidden pages are
// never fetched; a blob that is null or not a picture shows an empty control.

#include <QFrame>
#include <QImage>

#include "toolkit/ui/FieldBinding.h"

class DBImage : public QFrame, public FieldBinding {
  Q_OBJECT
 public:
  explicit DBImage(QWidget* parent = nullptr);
  ~DBImage() override;

  // How many times the control has read its blob (each read goes to the database).
  int BlobReads() const { return blobReads_; }
  // The picture last read; null when none was read yet or the blob is not a picture.
  QImage Picture() const { return picture_; }

  // Puts the clipboard's picture (stored as PNG) into the field, starting an edit.
  void PasteFromClipboard();

 signals:
  // Every key press, before the control handles it (Ctrl+V pastes; other keys do nothing).
  void keyPress(QKeyEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Invalidate();  // drops the picture; the next paint reads the blob again
  void FieldRebound() override { Invalidate(); }
  void LoadPicture();

  QImage picture_;
  bool loaded_ = false;
  int blobReads_ = 0;
};
