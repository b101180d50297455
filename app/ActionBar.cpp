/*
 * Lays out one tool button per manager action in a row and moves what does not fit to a popup
 * list. The constructor gives each action to a button, to the bar and to the context menu, so all
 * three follow the same QAction. Changes of an action, the size, the font or the style lead to
 * Relayout, which sets positions and records the left-over actions in overflowing_.
 * FillOverflowMenu reads that list when the popup opens. Right-clicks reach PopUpContextMenu
 * through the bar's own signal or, from a disabled button, through eventFilter.
 */
#include "app/ActionBar.h"

#include <QAccessibleWidget>
#include <QActionEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

#include "framework/ActionManager.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

const QColor kBarColour(247, 246, 238);
// Dark captions on the cream bar whatever the desktop's theme, so they stay readable.
const QColor kCaptionColour(0, 0, 0);
// Still 4.5:1 against the cream, so a disabled caption can be read too.
const QColor kDisabledCaptionColour(105, 105, 105);
constexpr int kSeparatorWidth = 4;
constexpr QSize kIconSize(16, 16);

QPalette BarPalette(QPalette palette) {
  palette.setColor(QPalette::Window, kBarColour);
  palette.setColor(QPalette::Button, kBarColour);
  // Captions are set group by group because the disabled colour differs; the backgrounds above
  // apply to all groups.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(QPalette::Active, role, kCaptionColour);
    palette.setColor(QPalette::Inactive, role, kCaptionColour);
    palette.setColor(QPalette::Disabled, role, kDisabledCaptionColour);
  }
  return palette;
}

QWidget* MakeSeparator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setFixedSize(kSeparatorWidth, ActionBar::kHeight - 6);
  return line;
}

// A tool button no wider than its image, its caption and a pixel or two around them: the nine
// captions must fit the designed width.
class CompactButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

  QSize sizeHint() const override {
    const QSize standard = QToolButton::sizeHint();
    if (toolButtonStyle() != Qt::ToolButtonTextBesideIcon) return standard;
    // The style draws the image and a 4-pixel gap, then the caption, inside a 2-pixel frame.
    QString caption = text();
    // The access key mark is not drawn as a character, so "&Alta" is measured as "Alta".
    const qsizetype mark = caption.indexOf(QLatin1Char('&'));
    if (mark >= 0) caption.remove(mark, 1);
    // With a 16-pixel image and a 40-pixel caption this gives 2 + 2 + 16 + 4 + 40 + 2 = 66, used
    // unless the style's own hint is smaller.
    const int width = 2 + 2 + iconSize().width() + 4 + fontMetrics().horizontalAdvance(caption) + 2;
    return {qMin(standard.width(), width), standard.height()};
  }
};

QToolButton* MakeButton(QWidget* parent) {
  auto* button = new CompactButton(parent);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIconSize(kIconSize);
  button->setAutoRaise(true);
  // Clicking a button leaves the keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// To assistive technology the bar is what it looks like: a tool bar.
QAccessibleInterface* AccessibleActionBar(const QString& className, QObject* object) {
  if (className != QLatin1String("ActionBar") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ToolBar);
}

}  // namespace

ActionBar::ActionBar(const TActionManager& manager, QWidget* parent)
    : QWidget(parent), manager_(manager) {
  // A static initialiser runs once, so a second bar does not register the factory again.
  static const bool accessibleAsToolBar = [] {
    QAccessible::installFactory(AccessibleActionBar);
    return true;
  }();
  Q_UNUSED(accessibleAsToolBar);
  setAccessibleName(QStringLiteral("Acciones"));
  setFixedHeight(kHeight);
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setAutoFillBackground(true);
  setPalette(BarPalette(palette()));

  contextMenu_ = new QMenu(this);
  contextMenu_->setObjectName(QStringLiteral("BarraDeAccionesMenu"));
  separators_ = {MakeSeparator(this), MakeSeparator(this)};
  auto* leading = new QAction(this);
  leading->setSeparator(true);
  addAction(leading);
  for (int i = 0; i < manager_.ActionCount(); ++i) {
    QAction* action = manager_.ActionByIndex(i);
    QToolButton* button = MakeButton(this);
    button->setDefaultAction(action);
    button->installEventFilter(this);
    buttons_.append(button);
    // Actions added to the bar report their changes to actionEvent, which is how the layout learns
    // that one was shown, hidden or renamed.
    addAction(action);
    contextMenu_->addAction(action);
  }
  auto* trailing = new QAction(this);
  trailing->setSeparator(true);
  addAction(trailing);

  overflow_ = MakeButton(this);
  overflow_->setObjectName(QStringLiteral("BarraDeAccionesMas"));
  overflow_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  overflow_->setText(QStringLiteral("»"));
  overflow_->setToolTip(QStringLiteral("Más acciones"));
  overflow_->setPopupMode(QToolButton::InstantPopup);
  overflowMenu_ = new QMenu(overflow_);
  overflowMenu_->setObjectName(QStringLiteral("BarraDeAccionesMasMenu"));
  overflow_->setMenu(overflowMenu_);
  connect(overflowMenu_, &QMenu::aboutToShow, this, [this] { FillOverflowMenu(); });
  overflow_->hide();

  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { RunGuarded([&] { PopUpContextMenu(at); }); });
  Relayout();
}

QToolButton* ActionBar::ButtonFor(const QAction* action) const {
  for (QToolButton* button : buttons_)
    if (button->defaultAction() == action) return button;
  return nullptr;
}

int ActionBar::RequiredWidth() const {
  int width = 2 * kSeparatorWidth;
  for (const QToolButton* button : buttons_) {
    // Asks the action and not the button, since a button that overflowed is hidden yet still needs
    // room. Visible buttons of 60, 70 and 80 pixels give 8 + 210 = 218.
    if (button->defaultAction()->isVisible()) width += button->sizeHint().width();
  }
  return width;
}

QSize ActionBar::sizeHint() const {
  return {RequiredWidth(), kHeight};
}

QSize ActionBar::minimumSizeHint() const {
  // Narrower than its buttons is fine: the overflow list takes what does not fit.
  return {overflow_->sizeHint().width() + 2 * kSeparatorWidth, kHeight};
}

void ActionBar::Relayout() {
  // setFont in the constructor already leads here, while separators_ is empty and front() would be
  // invalid.
  if (!overflow_) return;
  const bool allFit = RequiredWidth() <= width();
  const int overflowWidth = overflow_->sizeHint().width();
  // The overflow button takes its width from the room. Take buttons of 60, 70 and 80 in a
  // 200-pixel bar with a 20-pixel overflow button: 218 > 200, so room is 180; the first two end at
  // 134, and the third would end at 214, so it overflows.
  const int room = allFit ? width() : width() - overflowWidth;
  int x = 0;
  separators_.front()->move(x, (kHeight - separators_.front()->height()) / 2);
  x += kSeparatorWidth;
  overflowing_.clear();
  for (QToolButton* button : buttons_) {
    QAction* action = button->defaultAction();
    if (!action->isVisible()) {
      button->hide();
      continue;
    }
    const QSize hint = button->sizeHint();
    // After the first button that does not fit, the later visible ones overflow too, even narrow
    // ones, so the list continues the bar's order. The right separator is counted only when all
    // fit.
    if (!overflowing_.isEmpty() || x + hint.width() + (allFit ? kSeparatorWidth : 0) > room) {
      overflowing_.append(action);
      button->hide();
      continue;
    }
    button->setGeometry(x, (kHeight - hint.height()) / 2, hint.width(), hint.height());
    button->show();
    x += hint.width();
  }
  separators_.back()->move(x, (kHeight - separators_.back()->height()) / 2);
  overflow_->setVisible(!overflowing_.isEmpty());
  if (!overflowing_.isEmpty()) {
    const QSize hint(overflowWidth, overflow_->sizeHint().height());
    overflow_->setGeometry(width() - hint.width(), (kHeight - hint.height()) / 2, hint.width(),
                           hint.height());
  }
}

void ActionBar::FillOverflowMenu() {
  // The actions belong to the manager and not to this menu, so clear() takes them out without
  // deleting them.
  overflowMenu_->clear();
  for (QAction* action : overflowing_) overflowMenu_->addAction(action);
}

void ActionBar::PopUpContextMenu(const QPoint& at) {
  // With no visible action (the welcome page) there is nothing to offer: an empty popup would
  // only take the next click.
  const QList<QAction*> entries = contextMenu_->actions();
  const bool anyVisible =
      std::any_of(entries.cbegin(), entries.cend(), [](QAction* a) { return a->isVisible(); });
  if (anyVisible) contextMenu_->popup(mapToGlobal(at));
}

void ActionBar::actionEvent(QActionEvent* event) {
  QWidget::actionEvent(event);
  if (event->type() == QEvent::ActionChanged) Relayout();
}

bool ActionBar::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QToolButton*>(watched);
  // An enabled button lets the request rise to the bar, which answers it through its signal;
  // handling it here as well would open the menu twice.
  if (event->type() != QEvent::ContextMenu || !button || button->isEnabled()) return false;
  // PopUpContextMenu expects bar coordinates and maps them back to the screen.
  const QPoint at = mapFromGlobal(static_cast<QContextMenuEvent*>(event)->globalPos());
  RunGuarded([&] { PopUpContextMenu(at); });
  return true;
}

void ActionBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void ActionBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new font or style changes the buttons' sizes.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Relayout();
}
