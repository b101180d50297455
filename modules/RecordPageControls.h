#pragma once
// Builds the controls of a record page at their designed positions. Each control belongs to the
// parent it is made on (its Qt owner); the data source is not owned.

#include <QFont>
#include <QLabel>
#include <QList>

#include "toolkit/ui/DBEdit.h"

// Label and grid font of the browsers and record pages.
QFont BrowserFont(bool bold);

// A bold caption at left, top, as wide as its text.
QLabel* MakeRecordLabel(QWidget* parent, const char* name, const QString& text, int left, int top);
// A one-line edit of column of source's dataset, one standard line high.
DBEdit* MakeRecordEdit(QWidget* parent, DataSource* source, const char* name, const QString& column,
                       int left, int top, int width);
// Paints the key column's edit money green, its text black: readable whatever the palette.
void MarkAsKeyEdit(QWidget* edit);
// Ties each label of page to the control it captions (the one on its line, to its right): the
// label becomes the control's buddy, so the label's access key focuses it, and its text the
// control's accessible name. A picture no label names is read as "Imagen".
void NameRecordControls(QWidget* page);
// Tab goes from each control to the next one, in list order.
void ChainTabOrder(const QList<QWidget*>& controls);
// A page of controls at fixed places never shrinks below them: its minimum size reaches past
// the right and bottom edges of its controls by their left and top margin, so a smaller
// working area scrolls instead of hiding them.
void KeepControlsReachable(QWidget* page);
