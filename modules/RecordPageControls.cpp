#include "modules/RecordPageControls.h"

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
  palette.setColor(QPalette::Base, kMoneyGreen);
  edit->setPalette(palette);
}

void ChainTabOrder(const QList<QWidget*>& controls) {
  for (qsizetype i = 0; i + 1 < controls.size(); ++i) {
    QWidget::setTabOrder(controls[i], controls[i + 1]);
  }
}

void KeepControlsReachable(QWidget* page) {
  const QRect controls = page->childrenRect();
  if (controls.isEmpty()) return;
  page->setMinimumSize(controls.right() + 1 + controls.left(),
                       controls.bottom() + 1 + controls.top());
}
