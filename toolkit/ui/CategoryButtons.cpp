#include "toolkit/ui/CategoryButtons.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/ui/ErrorDisplay.h"

namespace {
constexpr char kCaptionProperty[] = "categoryButtonCaption";

// The window's font, set on each control: a style's own font for tool buttons would win over
// the one the window passes down.
QFont ButtonFont(bool bold) {
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  font.setBold(bold);
  return font;
}

}  // namespace

// The caption bar of one group: click folds or unfolds the group.
class CategoryGroupHeader : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CategoryGroupHeader(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    setText(caption);
    setCheckable(true);  // checked = folded
    setFocusPolicy(Qt::NoFocus);
    setFont(ButtonFont(true));
    setAccessibleName(caption);
  }

  QSize sizeHint() const override { return {100, fontMetrics().height() + 8}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect box = rect().adjusted(0, 0, -1, -1);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(255, 255, 255));
    fill.setColorAt(1, QColor(214, 210, 186));
    painter.fillRect(box, fill);
    painter.setPen(QColor(160, 160, 164));
    painter.drawRect(box);

    // The fold mark: "-" while open, "+" while folded.
    const int size = 8;
    const QRect mark(6, (height() - size) / 2, size, size);
    // The caption bar's colours are fixed, so its text is too: dark on light in every theme.
    painter.setPen(QColor(0, 0, 0));
    painter.drawRect(mark);
    const QPoint centre = mark.center();
    painter.drawLine(mark.left() + 2, centre.y(), mark.right() - 2, centre.y());
    if (isChecked()) painter.drawLine(centre.x(), mark.top() + 2, centre.x(), mark.bottom() - 2);

    painter.setFont(font());
    painter.drawText(rect().adjusted(mark.right() + 6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
  }
};

namespace {

// A module's button (its own class, so assistive technology can be told what it is).
class CategoryButton : public QToolButton {
  Q_OBJECT
 public:
  using QToolButton::QToolButton;
};

// Group captions and module buttons alike are push buttons to assistive technology (not check
// boxes, which their checkable state would make them): a module button is "checked" while its
// module is shown, a group caption expanded or collapsed.
class AccessibleCategoryButton : public QAccessibleWidget {
 public:
  explicit AccessibleCategoryButton(QAbstractButton* button)
      : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = Button()->accessibleName();
      return name.isEmpty() ? QString(Button()->text()).remove(QLatin1Char('&')) : name;
    }
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (qobject_cast<CategoryGroupHeader*>(Button())) {
      state.expandable = true;
      state.expanded = !Button()->isChecked();
      state.collapsed = Button()->isChecked();
    } else {
      state.checked = Button()->isChecked();
    }
    return state;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && Button()->isEnabled()) Button()->click();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* AccessibleCategoryControl(const QString& className, QObject* object) {
  if (className != QLatin1String("CategoryButton") &&
      className != QLatin1String("CategoryGroupHeader"))
    return nullptr;
  return new AccessibleCategoryButton(static_cast<QAbstractButton*>(object));
}

}  // namespace

CategoryButtons::CategoryButtons(QWidget* parent)
    : QScrollArea(parent),
      content_(new QWidget),
      column_(new QVBoxLayout(content_)),
      selection_(new QButtonGroup(this)) {
  column_->setContentsMargins(2, 2, 2, 2);
  column_->setSpacing(2);
  column_->addStretch(1);
  selection_->setExclusive(true);
  setWidget(content_);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  // Tab reaches the buttons; the column around them takes no focus, or a click on a button
  // would give the focus to the column.
  setFocusPolicy(Qt::NoFocus);
  static const bool described = [] {
    QAccessible::installFactory(AccessibleCategoryControl);
    return true;
  }();
  Q_UNUSED(described);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ApplyStyle();
}

void CategoryButtons::SetButtonWidth(int width) {
  buttonWidth_ = width;
  for (const Group& group : groups_)
    for (int i = 0; i < group.buttons->count(); ++i)
      if (QWidget* button = group.buttons->itemAt(i)->widget()) button->setMinimumWidth(width);
}

void CategoryButtons::SetColors(const QColor& regular, const QColor& selected) {
  regular_ = regular;
  selected_ = selected;
  ApplyStyle();
}

void CategoryButtons::ApplyStyle() {
  content_->setObjectName(QStringLiteral("categoryButtonsContent"));
  setStyleSheet(QStringLiteral("QWidget#categoryButtonsContent { background: %1; }"
                               // Dark captions on the fixed light colours, in every theme.
                               "QToolButton { background: %1; color: #000000;"
                               " border: 1px solid transparent; text-align: left; padding: 2px; }"
                               "QToolButton:hover { border: 1px solid %3; }"
                               // The keyboard's place: a dark frame, on the fixed colours.
                               "QToolButton:focus { border: 2px solid #000000; padding: 1px; }"
                               "QToolButton:checked, QToolButton:pressed { background: %2;"
                               " border: 1px solid %3; }")
                    .arg(regular_.name(), selected_.name(), selected_.darker(130).name()));
}

int CategoryButtons::AddCategory(const QString& caption) {
  Group group;
  group.header = new CategoryGroupHeader(caption, content_);
  group.body = new QWidget(content_);
  group.buttons = new QVBoxLayout(group.body);
  group.buttons->setContentsMargins(0, 0, 0, 0);
  group.buttons->setSpacing(0);
  QWidget* body = group.body;
  connect(group.header, &QAbstractButton::toggled, body,
          [body](bool folded) { RunGuarded([&] { body->setVisible(!folded); }); });
  // Before the stretch that keeps the groups at the top.
  const int at = column_->count() - 1;
  column_->insertWidget(at, group.header);
  column_->insertWidget(at + 1, group.body);
  groups_.append(group);
  return groups_.size() - 1;
}

QString CategoryButtons::CategoryCaption(int category) const {
  return groups_.at(category).header->text();
}

QAbstractButton* CategoryButtons::InsertButton(int category, int position, const QString& caption,
                                               int imageIndex) {
  const Group& group = groups_.at(category);
  auto* button = new CategoryButton(group.body);
  button->setProperty(kCaptionProperty, caption);
  // Shown literally: a button caption marks no access key.
  button->setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
  if (imageIndex >= 0 && imageIndex < images_.size()) button->setIcon(images_.at(imageIndex));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setMinimumWidth(buttonWidth_);
  button->setCheckable(true);
  button->setAutoRaise(true);
  // Reached by Tab, but a click leaves the focus where the user was typing: the switch it asks
  // for writes that value itself, and refuses to leave when it does not fit.
  button->setFocusPolicy(Qt::TabFocus);
  button->setFont(ButtonFont(false));
  button->setAccessibleName(caption);
  button->installEventFilter(this);
  selection_->addButton(button);
  connect(button, &QToolButton::clicked, this, [this, button] {
    RunGuarded([&] { emit ButtonClicked(button->property(kCaptionProperty).toString()); });
  });
  group.buttons->insertWidget(position, button);
  // Readers list a group's buttons in the order of the widgets: make it the order on screen.
  for (int i = 0; i < group.buttons->count(); ++i)
    if (QWidget* shown = group.buttons->itemAt(i)->widget()) shown->raise();
  return button;
}

QList<QAbstractButton*> CategoryButtons::ButtonsOnScreen() const {
  QList<QAbstractButton*> buttons;
  for (int category = 0; category < groups_.size(); ++category) {
    if (IsCollapsed(category)) continue;
    for (int i = 0; i < ButtonCount(category); ++i) buttons << Button(category, i);
  }
  return buttons;
}

bool CategoryButtons::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QScrollArea::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return QScrollArea::eventFilter(watched, event);
  // The arrows move the focus along the buttons and open nothing; Space or Enter opens.
  const QList<QAbstractButton*> buttons = ButtonsOnScreen();
  const qsizetype at = buttons.indexOf(qobject_cast<QAbstractButton*>(watched));
  if (at < 0) return QScrollArea::eventFilter(watched, event);
  qsizetype to = -1;
  switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      to = qMax<qsizetype>(0, at - 1);
      break;
    case Qt::Key_Down:
    case Qt::Key_Right:
      to = qMin(buttons.size() - 1, at + 1);
      break;
    case Qt::Key_Home:
      to = 0;
      break;
    case Qt::Key_End:
      to = buttons.size() - 1;
      break;
    default:
      return QScrollArea::eventFilter(watched, event);
  }
  buttons.at(to)->setFocus(Qt::TabFocusReason);
  ensureWidgetVisible(buttons.at(to));
  return true;
}

int CategoryButtons::ButtonCount(int category) const {
  return groups_.at(category).buttons->count();
}

QAbstractButton* CategoryButtons::Button(int category, int index) const {
  return qobject_cast<QAbstractButton*>(groups_.at(category).buttons->itemAt(index)->widget());
}

QString CategoryButtons::ButtonCaption(int category, int index) const {
  return Button(category, index)->property(kCaptionProperty).toString();
}

void CategoryButtons::SetSelected(const QString& caption) {
  // An exclusive group never lets its last checked button go; clearing needs it off a moment.
  selection_->setExclusive(false);
  for (QAbstractButton* button : selection_->buttons())
    button->setChecked(button->property(kCaptionProperty).toString() == caption);
  selection_->setExclusive(true);
}

QString CategoryButtons::SelectedCaption() const {
  const QAbstractButton* button = selection_->checkedButton();
  return button ? button->property(kCaptionProperty).toString() : QString();
}

bool CategoryButtons::IsCollapsed(int category) const {
  return groups_.at(category).header->isChecked();
}

void CategoryButtons::SetCollapsed(int category, bool collapsed) {
  groups_.at(category).header->setChecked(collapsed);
}

QAbstractButton* CategoryButtons::CategoryHeader(int category) const {
  return groups_.at(category).header;
}

#include "CategoryButtons.moc"
