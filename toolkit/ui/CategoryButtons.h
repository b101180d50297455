#pragma once
// A vertical column of foldable button groups: each group has a caption bar (fold mark, bold
// caption, gradient fill) and full-width buttons with icons. Owns its groups and buttons (Qt
// children); the icons are copied.
//
// Tab reaches each button; on a button the arrow keys (and Home, End) move the focus to the
// others without opening anything, Space opens (and Enter, through the main window). The
// focused button wears a dark frame.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QScrollArea>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QToolButton;
class QVBoxLayout;
class CategoryGroupHeader;

class CategoryButtons : public QScrollArea {
  Q_OBJECT
 public:
  explicit CategoryButtons(QWidget* parent = nullptr);

  void SetImages(const QList<QIcon>& images) { images_ = images; }
  void SetButtonWidth(int width);
  void SetColors(const QColor& regular, const QColor& selected);

  // Appends a group; returns its index.
  int AddCategory(const QString& caption);
  int CategoryCount() const { return groups_.size(); }
  QString CategoryCaption(int category) const;

  // Inserts a button into a group at a position (0 = top). imageIndex -1 or out of range: no
  // icon. Returns the button.
  QAbstractButton* InsertButton(int category, int position, const QString& caption, int imageIndex);
  int ButtonCount(int category) const;
  QAbstractButton* Button(int category, int index) const;
  // The caption as given, "&" included (the button shows it literally).
  QString ButtonCaption(int category, int index) const;

  // Highlights the button with that caption (as given to InsertButton) and no other; a
  // caption no button has leaves none highlighted.
  void SetSelected(const QString& caption);
  // The highlighted button's caption; empty when none is.
  QString SelectedCaption() const;

  bool IsCollapsed(int category) const;
  void SetCollapsed(int category, bool collapsed);
  QAbstractButton* CategoryHeader(int category) const;
  // The buttons of the unfolded groups, top to bottom.
  QList<QAbstractButton*> ButtonsOnScreen() const;

 signals:
  // A button was clicked; gives its caption as given to InsertButton.
  void ButtonClicked(const QString& caption);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Group {
    CategoryGroupHeader* header;
    QWidget* body;
    QVBoxLayout* buttons;
  };
  void ApplyStyle();

  QWidget* content_;
  QVBoxLayout* column_;
  QButtonGroup* selection_;
  QList<Group> groups_;
  QList<QIcon> images_;
  int buttonWidth_ = 150;
  QColor regular_{247, 246, 238};
  QColor selected_{229, 226, 203};
};
