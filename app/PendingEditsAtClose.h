#pragma once
// What closing the program does with edits and insertions that no module has posted yet: the
// question "¿Deseas grabar los cambios?" (Sí, No, Cancelar) through the dialogs seam, then the
// registry saves or discards them. Owns nothing.

class QSessionManager;
class QWidget;

// Nothing pending: true at once. Sí saves every pending edit and answers true (a refused save
// raises its error, the values stay); No discards them and answers true; Cancelar answers
// false.
bool SettlePendingEditsBeforeClose(QWidget* parent);

// The desktop ending the session: the same question when the session manager lets the program
// ask; Cancelar or a refused save cancels the end of the session (the error is shown).
void SettlePendingEditsAtSessionEnd(QSessionManager& manager, QWidget* parent);
