#include "toolkit/ui/DBImage.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "toolkit/ui/ErrorDisplay.h"

DBImage::DBImage(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  link_.onActiveChange = [this] { Invalidate(); };
  link_.onDataChange = [this] { Invalidate(); };
}

DBImage::~DBImage() = default;

void DBImage::Invalidate() {
  loaded_ = false;
  picture_ = QImage();
  update();  // a hidden control gets no paint, and so reads nothing
}

void DBImage::LoadPicture() {
  loaded_ = true;
  picture_ = QImage();
  Field* field = link_.GetField();
  if (!field) return;
  ++blobReads_;
  const QVariant value = field->Value();
  if (!value.isValid()) return;
  // Anything Qt cannot decode leaves the control empty: not being a picture is no error here.
  picture_.loadFromData(value.toByteArray());
}

void DBImage::PasteFromClipboard() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull() || !link_.Edit()) return;
  Field* field = link_.GetField();
  if (!field) return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  field->SetValue(png);
  Invalidate();
}

void DBImage::paintEvent(QPaintEvent* event) {
  RunGuarded([&] {
    if (!loaded_ && isVisible()) {
      // A blob that cannot be read paints as an empty control, without an error box in the
      // middle of painting; the next change of record tries again.
      try {
        LoadPicture();
      } catch (...) {
        picture_ = QImage();
      }
    }
    QPainter painter(this);
    if (!picture_.isNull()) painter.drawImage(contentsRect(), picture_);
    if (hasFocus()) {
      QStyleOptionFocusRect option;
      option.initFrom(this);
      option.rect = contentsRect().adjusted(1, 1, -1, -1);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    painter.end();
    QFrame::paintEvent(event);
  });
}

void DBImage::keyPressEvent(QKeyEvent* event) {
  RunGuarded([&] {
    emit keyPress(event);
    if (event->matches(QKeySequence::Paste)) {
      PasteFromClipboard();
      event->accept();
      return;
    }
    QFrame::keyPressEvent(event);
  });
}

void DBImage::focusInEvent(QFocusEvent* event) {
  RunGuarded([&] {
    QFrame::focusInEvent(event);
    update();
  });
}

void DBImage::focusOutEvent(QFocusEvent* event) {
  RunGuarded([&] {
    QFrame::focusOutEvent(event);
    update();
  });
}
