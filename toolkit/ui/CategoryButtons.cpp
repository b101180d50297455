#include "toolkit/ui/CategoryButtons.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/ui/ErrorDisplay.h"

namespace {
constexpr char kCaptionProperty[] = "categoryButtonCaption";
}

// The caption bar of one group: click folds or unfolds the group.
class CategoryGroupHeader : public QAbstractButton {
 public:
  explicit CategoryGroupHeader(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    setText(caption);
    setCheckable(true);  // checked = folded
    setFocusPolicy(Qt::NoFocus);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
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
  auto* button = new QToolButton(group.body);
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
  selection_->addButton(button);
  connect(button, &QToolButton::clicked, this, [this, button] {
    RunGuarded([&] { emit ButtonClicked(button->property(kCaptionProperty).toString()); });
  });
  group.buttons->insertWidget(position, button);
  return button;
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
