#include "app/StallProbe.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QWidget>

namespace {

constexpr int kTickMs = 10;

// The name of what was clicked: the nearest named widget, or a button's action or text.
QString ClickedName(QObject* watched) {
  for (QObject* o = watched; o; o = o->parent()) {
    if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_")))
      return o->objectName();
    if (auto* button = qobject_cast<QAbstractButton*>(o)) {
      const auto actions = button->actions();
      if (!actions.isEmpty() && !actions.first()->objectName().isEmpty())
        return actions.first()->objectName();
      if (!button->text().isEmpty()) return button->text();
    }
  }
  return QString::fromLatin1(watched->metaObject()->className());
}

bool IsModifier(int key) {
  return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

}  // namespace

std::unique_ptr<StallProbe> StallProbe::FromEnvironment() {
  const QString path = qEnvironmentVariable("CORVANDEL_STALL_LOG");
  if (path.isEmpty()) return nullptr;
  return std::make_unique<StallProbe>(path);
}

StallProbe::StallProbe(const QString& path) : file_(path) {
  // A file that cannot be written leaves the program as it is, unprobed.
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
  clock_.start();
  ticker_.setTimerType(Qt::PreciseTimer);
  connect(&ticker_, &QTimer::timeout, this, [this] { Tick(); });
  ticker_.start(kTickMs);
  qApp->installEventFilter(this);
}

void StallProbe::Tick() {
  const qint64 now = clock_.elapsed();
  const qint64 stall = now - lastTick_ - kTickMs;
  lastTick_ = now;
  if (stall <= StallMs) return;
  file_.write(QStringLiteral("%1\t%2\t%3\n").arg(now).arg(stall).arg(step_).toUtf8());
  file_.flush();
}

bool StallProbe::eventFilter(QObject* watched, QEvent* event) {
  // A shortcut reaches its action without any key press event.
  if (event->type() == QEvent::Shortcut) {
    auto* shortcut = static_cast<QShortcutEvent*>(event);
    const QString name = watched->objectName().isEmpty()
                             ? QString::fromLatin1(watched->metaObject()->className())
                             : watched->objectName();
    step_ = QStringLiteral("atajo %1 (%2)")
                .arg(name, shortcut->key().toString(QKeySequence::PortableText));
    return false;
  }
  if (!event->spontaneous()) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      // Once per key: at the window, before the widget with the focus gets it; a modifier
      // alone is no step.
      if (auto* key = static_cast<QKeyEvent*>(event);
          watched->isWindowType() && !IsModifier(key->key()))
        step_ = QStringLiteral("tecla ") +
                QKeySequence(key->keyCombination()).toString(QKeySequence::PortableText);
      break;
    case QEvent::MouseButtonPress:
      if (watched->isWidgetType()) step_ = QStringLiteral("clic en ") + ClickedName(watched);
      break;
    default:
      break;
  }
  return false;
}
