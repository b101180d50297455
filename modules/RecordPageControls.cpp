/*
 * Helpers that create and arrange the widgets of a record page. Labels and edits are placed by
 * absolute coordinates, with no layout, so captions are paired with controls by geometry and the
 * page's minimum size is worked out from its children. Both of those steps need the controls
 * already in place.
 */
#include "modules/RecordPageControls.h"

#include "toolkit/ui/DBImage.h"

namespace {

const QColor kMoneyGreen(192, 220, 192);
constexpr int kEditHeight = 21;

}  // namespace

QFont BrowserFont(bool bold) {
  QFont font(QStringLiteral("Tahoma"), 8);
  font.setBold(bold);
  return font;
}

QLabel* MakeRecordLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setFont(BrowserFont(true));
  label->setForegroundRole(QPalette::WindowText);
  label->move(left, top);
  label->adjustSize();
  return label;
}

DBEdit* MakeRecordEdit(QWidget* parent, DataSource* source, const char* name, const QString& column,
                       int left, int top, int width) {
  auto* edit = new DBEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->SetDataSource(source);
  edit->SetDataField(column);
  edit->setGeometry(left, top, width, kEditHeight);
  return edit;
}

void MarkAsKeyEdit(QWidget* edit) {
  QPalette palette = edit->palette();
  // Every colour group: an inactive window must not fall back to the desktop's colours.
  palette.setColor(QPalette::Base, kMoneyGreen);
  palette.setColor(QPalette::Text, Qt::black);
  // Must follow the call that sets Text for every group, which would otherwise overwrite this
  // grey.
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(70, 70, 70));
  edit->setPalette(palette);
}

void NameRecordControls(QWidget* page) {
  const QList<QWidget*> children = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    auto* label = qobject_cast<QLabel*>(child);
    if (!label) continue;
    // A control matches when this centre lies between 4 pixels above its top and its bottom: an
    // edit at top 61, 21 high, accepts 57 to 81.
    const int line = label->geometry().center().y();
    QWidget* captioned = nullptr;
    for (QWidget* control : children) {
      const QRect at = control->geometry();
      if (control == label || qobject_cast<QLabel*>(control) ||
          !(control->focusPolicy() & Qt::TabFocus) || at.left() <= label->geometry().left() ||
          line < at.top() - 4 || line > at.bottom())
        continue;
      // Of several matches on the line, the leftmost one wins.
      if (!captioned || at.left() < captioned->geometry().left()) captioned = control;
    }
    if (!captioned) continue;
    label->setBuddy(captioned);
    // The ampersand marks a shortcut key and should not be read out as part of the name.
    captioned->setAccessibleName(QString(label->text()).remove(QLatin1Char('&')));
  }
  // Runs last, so an image that already got a caption's name keeps it.
  for (QWidget* child : children)
    if (qobject_cast<DBImage*>(child) && child->accessibleName().isEmpty())
      child->setAccessibleName(QStringLiteral("Imagen"));
}

void ChainTabOrder(const QList<QWidget*>& controls) {
  // Stops one short of the end, so an empty or single-item list does nothing.
  for (qsizetype i = 0; i + 1 < controls.size(); ++i) {
    QWidget::setTabOrder(controls[i], controls[i + 1]);
  }
}

void KeepControlsReachable(QWidget* page) {
  const QRect controls = page->childrenRect();
  if (controls.isEmpty()) return;
  // QRect's right() is the last pixel inside, hence the 1; the left margin is repeated on the
  // right. Children spanning 47 to 248 give a width of 296.
  page->setMinimumSize(controls.right() + 1 + controls.left(),
                       controls.bottom() + 1 + controls.top());
}
