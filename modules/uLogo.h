#pragma once
// The welcome page "Help": brand title with its shadow, the year, a grey bar, two pictures and
// a note. Binds no action and uses no database. Owns its child widgets (Qt children).

#include <QString>

#include "framework/CustomModule.h"

class ClickablePicture;
class QLabel;
class QPlainTextEdit;

// The publisher's web page, opened by a click on the banner.
extern const QString kPublisherWebAddress;

class TwndLogo : public TfrmCustomModule {
  Q_OBJECT
 public:
  explicit TwndLogo(QWidget* parent = nullptr);
  ~TwndLogo() override;

  QLabel* Image1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Nota;
  ClickablePicture* Image2;
  QPlainTextEdit* Memo1;

  void Image2Click(QObject* sender);
  void Image2MouseEnter(QObject* sender);
  void Image2MouseLeave(QObject* sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void RestoreCursor();
  // The application-wide hand cursor is a stack in Qt; this keeps one entry at most.
  bool handCursorSet_ = false;
};
