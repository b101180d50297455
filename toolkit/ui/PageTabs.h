#pragma once
// A tab widget (a browser's page control) whose tabs tell assistive technology the truth about
// the focus: the current tab has it only while the tab bar has it, and the bar itself never
// does besides (one object with the focus at a time). Ctrl+PgDn and Ctrl+PgUp, from anywhere
// on it, show the next and the previous page (round the end), as Ctrl+Tab and Ctrl+Shift+Tab
// do. Owns its tab bar (Qt child).

#include <QTabBar>
#include <QTabWidget>

class PageTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit PageTabBar(QWidget* parent = nullptr);
};

class PageTabs : public QTabWidget {
  Q_OBJECT
 public:
  explicit PageTabs(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
