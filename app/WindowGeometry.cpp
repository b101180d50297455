#include "app/WindowGeometry.h"

#include <QEvent>
#include <QWidget>

#include "toolkit/settings/IniFile.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

const QString kWindowSection = QStringLiteral("MAINSDI");
const QString kTop = QStringLiteral("TOP");
const QString kLeft = QStringLiteral("LEFT");
const QString kWidth = QStringLiteral("WIDTH");
const QString kHeight = QStringLiteral("HEIGHT");
const QString kMaximized = QStringLiteral("ISMAXIMIXED");

}  // namespace

WindowGeometry::WindowGeometry(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
}

void WindowGeometry::ApplyDesigned(QPoint position, QSize clientSize) {
  window_->move(position);
  window_->resize(clientSize);
}

void WindowGeometry::Read(const IniFile& settings) {
  QWidget& w = *window_;
  w.move(w.x(), settings.ReadInteger(kWindowSection, kTop, w.frameGeometry().top()));
  w.move(settings.ReadInteger(kWindowSection, kLeft, w.frameGeometry().left()), w.y());
  // Until the window is framed its outer size is its client size; a stored outer size is
  // applied now and again once the frame is known. Without one, or with a value that is no
  // number ("500px"), the designed client size stays, so the window keeps its designed size
  // and not that size less the frame.
  const QSize frame = w.frameGeometry().size() - w.size();
  pendingOuterWidth_ = settings.ReadIntegerValue(kWindowSection, kWidth);
  if (pendingOuterWidth_) w.resize(*pendingOuterWidth_ - frame.width(), w.height());
  pendingOuterHeight_ = settings.ReadIntegerValue(kWindowSection, kHeight);
  if (pendingOuterHeight_) w.resize(w.width(), *pendingOuterHeight_ - frame.height());
  if (settings.ReadInteger(kWindowSection, kMaximized, 0) == 1)
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
}

void WindowGeometry::Write(IniFile& settings) const {
  if (window_->isMaximized()) {
    settings.WriteInteger(kWindowSection, kMaximized, 1);
    return;
  }
  const QRect outer = window_->frameGeometry();
  settings.WriteInteger(kWindowSection, kMaximized, 0);
  settings.WriteInteger(kWindowSection, kTop, outer.top());
  settings.WriteInteger(kWindowSection, kLeft, outer.left());
  settings.WriteInteger(kWindowSection, kWidth, outer.width());
  settings.WriteInteger(kWindowSection, kHeight, outer.height());
}

bool WindowGeometry::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == window_ && (type == QEvent::Move || type == QEvent::Resize)) {
    RunGuarded([this] { ApplyPendingOuterSize(); });
  }
  return false;
}

void WindowGeometry::ApplyPendingOuterSize() {
  if (!pendingOuterWidth_ && !pendingOuterHeight_) return;
  if (!window_->isVisible() || window_->isMaximized() || window_->isFullScreen()) return;
  const QSize frame = window_->frameGeometry().size() - window_->size();
  if (frame.isNull()) return;
  const QSize client(
      pendingOuterWidth_ ? *pendingOuterWidth_ - frame.width() : window_->width(),
      pendingOuterHeight_ ? *pendingOuterHeight_ - frame.height() : window_->height());
  pendingOuterWidth_.reset();
  pendingOuterHeight_.reset();
  window_->resize(client);
}
