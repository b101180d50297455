#pragma once
// Qt's own texts in Spanish: the standard buttons of message boxes, the open-file dialog and
// the context menus of the edits. The translator is owned by the application object.

class QCoreApplication;

// Installs Qt's Spanish translation into application; returns whether it was found (without
// it Qt's texts stay in English and nothing else changes).
bool InstallQtTranslations(QCoreApplication& application);
