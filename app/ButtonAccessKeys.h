#pragma once
// A button's access key (the letter marked in its caption) clicks it at once. Owns nothing.

class QEvent;
class QObject;

// For the shortcut event of a button's own access key: clicks the button there and then and
// returns true. Qt's own answer is an animated click that reports the click a tenth of a second
// later, after the keys typed meanwhile: those would act on what the click was about to leave
// (Alt+V, Volver, then at once Alt+A would open a menu of the record module instead of adding
// a row in the browser it returns to). An ambiguous key is left to Qt, which moves the focus.
bool ClickButtonAtOnce(QObject* watched, QEvent* event);
