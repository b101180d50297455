#pragma once
// A platform may report a window's activation only once the event loop turns again (the
// offscreen platform does so for every window it shows). When a popup menu closes before
// that, as when its entry is chosen at once and the entry's work waits for the database in a
// local event loop, the late report makes the closed menu the active window: the main window
// stays inactive, the focus its module set is kept for later, and no key reaches the module.
// ReturnLateActivations gives such an activation back to the window the popup was opened
// over, or else to mainWindow, so the focus lands where the program put it.

class QWidget;

void ReturnLateActivations(QWidget* mainWindow);
