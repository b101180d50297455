/*
 * Words the conflict between two users' changes to one row, asks what to do and turns the pressed
 * button into a ConflictChoice. A separate path reports, without stopping the user, which columns
 * of another user were kept by a save. Both paths build their text in a function of its own, apart
 * from the code that shows it.
 */
#include "data/RowConflictQuestion.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>

#include "toolkit/ui/Dialogs.h"

namespace {

QString Shown(const QVariant& value) {
  // Tested before the type, because a null value can still carry one and would otherwise be shown
  // as a zero or an empty text.
  if (!value.isValid() || value.isNull()) return QStringLiteral("(vacío)");
  switch (value.typeId()) {
    case QMetaType::QByteArray:
      return QStringLiteral("(contenido binario de %1 bytes)").arg(value.toByteArray().size());
    case QMetaType::Double:
      // Up to 15 significant digits with the Spanish decimal comma: 0.5 is shown as 0,5.
      return QLocale(QLocale::Spanish, QLocale::Spain).toString(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
      return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    default:
      // The quotes make an empty text visible as "" and distinct from the null shown above; whole
      // numbers are quoted too.
      return QLatin1Char('"') + value.toString() + QLatin1Char('"');
  }
}

// The status bar's notes, shared with the browsers' notes on other users' changes.
const char* const kNoteLabel = "BarraEstadoAvisos";

QStatusBar* MainStatusBar() {
  // The active window comes first, so the note appears where the user is working; otherwise the
  // first top-level widget with a status bar serves. The result is null when there is none.
  if (QWidget* active = QApplication::activeWindow())
    if (auto* bar = active->window()->findChild<QStatusBar*>()) return bar;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* bar = top->findChild<QStatusBar*>()) return bar;
  return nullptr;
}

}  // namespace

QString RowConflictText(const RowConflict& conflict) {
  QStringList lines;
  lines << (conflict.deleting
                ? QStringLiteral("Otro usuario ha cambiado este registro después de que usted lo "
                                 "leyera.")
                : QStringLiteral("Otro usuario ha cambiado este registro mientras usted lo "
                                 "editaba."));
  lines << QString() << QStringLiteral("Valores del otro usuario:");
  // One line per conflicting column. The three values go into a single arg call, so a "%1" inside
  // a user's text is shown as it is and not taken for a placeholder.
  for (const RowConflictField& f : conflict.fields)
    lines << QStringLiteral("  %1: %2 (usted partió de %3)")
                 .arg(f.name, Shown(f.theirs), Shown(f.start));
  lines << QString();
  if (conflict.deleting) {
    lines << QStringLiteral("Borrar: borrar el registro de todos modos.")
          << QStringLiteral("Ver sus valores: no borrar y mostrar los valores del otro usuario.")
          << QStringLiteral("Cancelar: no borrar.");
  } else {
    lines << QStringLiteral(
                 "Sobrescribir: guardar sus valores en estas columnas; los demás cambios del otro "
                 "usuario se conservan.")
          << QStringLiteral(
                 "Descartar mis cambios: perder sus cambios y ver los valores del otro usuario.")
          << QStringLiteral("Seguir editando: no guardar todavía; sus cambios siguen en pantalla.");
  }
  return lines.join(QLatin1Char('\n'));
}

ConflictChoice AskAboutRowConflict(Dataset&, const RowConflict& conflict) {
  MessageRequest request;
  request.caption = QApplication::applicationDisplayName();
  request.text = RowConflictText(conflict);
  request.icon = DialogIcon::Warning;
  // Both button sets use the same three identifiers, so one switch serves deleting and saving: Yes
  // on a delete means deleting the row anyway, and is returned as Overwrite.
  if (conflict.deleting)
    request.buttons = {{DialogButton::Yes, QStringLiteral("&Borrar")},
                       {DialogButton::No, QStringLiteral("&Ver sus valores")},
                       {DialogButton::Cancel, QStringLiteral("Cancelar")}};
  else
    request.buttons = {{DialogButton::Yes, QStringLiteral("&Sobrescribir")},
                       {DialogButton::No, QStringLiteral("&Descartar mis cambios")},
                       {DialogButton::Cancel, QStringLiteral("Seguir &editando")}};
  // Closing the box, or Enter, writes nothing.
  request.defaultButton = DialogButton::Cancel;
  request.parent = nullptr;
  switch (CurrentDialogs().Message(request)) {
    case DialogButton::Yes:
      return ConflictChoice::Overwrite;
    case DialogButton::No:
      return ConflictChoice::Discard;
    // Cancel and any other answer end here, so the row is written only after an explicit Yes.
    default:
      return ConflictChoice::KeepEditing;
  }
}

QString OthersChangesKeptText(const QList<RowConflictField>& kept) {
  QStringList names;
  for (const RowConflictField& f : kept) names << f.name;
  // One column takes the singular sentence, more take the plural: PHONEEXT and SALARY end it as
  // "PHONEEXT, SALARY".
  return (kept.size() == 1
              ? QStringLiteral("Guardado. Se ha conservado el cambio de otro usuario en %1")
              : QStringLiteral("Guardado. Se han conservado los cambios de otro usuario en %1"))
      .arg(names.join(QStringLiteral(", ")));
}

void TellOthersChangesKept(Dataset&, const QList<RowConflictField>& kept) {
  QStatusBar* bar = MainStatusBar();
  // With nothing kept, an earlier note stays as it was.
  if (!bar || kept.isEmpty()) return;
  // Looked up by name so that later notes reuse the one label instead of adding another to the bar
  // each time.
  auto* label = bar->findChild<QLabel*>(QLatin1String(kNoteLabel));
  if (!label) {
    label = new QLabel(bar);
    label->setObjectName(QLatin1String(kNoteLabel));
    // The label's text width is ignored in the layout, so a long list of columns cannot force the
    // window wider; the tooltip still holds the whole text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addPermanentWidget(label, 1);
  }
  const QString text = OthersChangesKeptText(kept);
  // Marks the shared label as belonging to no object, replacing any owner set with an earlier
  // note.
  label->setProperty("owner", QVariant::fromValue<QObject*>(nullptr));
  label->setText(text);
  label->setToolTip(text);
  label->setVisible(true);
}
