// The grid's clipboard copy, CSV export and context menu.
#include "toolkit/ui/DBGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QProgressDialog>
#include <algorithm>
#include <functional>
#include <memory>

#include "toolkit/db/TableDataset.h"
#include "toolkit/ui/CsvExport.h"
#include "toolkit/ui/Dialogs.h"
#include "toolkit/ui/ErrorDisplay.h"

// The titles come first even when there is no row to add. Two selected rows of three columns give
// three lines with two tabs each, the last line ended by a line feed too.
QString DBGrid::SelectionText() const {
  QList<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows << index.row();
  if (rows.isEmpty() && model_->CurrentRow() >= 0) rows << model_->CurrentRow();
  // The selection model lists rows in the order they were selected, not from top to bottom.
  std::sort(rows.begin(), rows.end());
  // Each character is replaced by itself, so a CR LF inside a value becomes two spaces.
  const auto clean = [](QString text) {
    // One line per row, one cell per column, whatever the values hold.
    for (QChar& c : text)
      if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
        c = QLatin1Char(' ');
    return text;
  };
  QStringList lines;
  QStringList cells;
  for (int column = 0; column < model_->columnCount(); ++column)
    cells << clean(model_->headerData(column, Qt::Horizontal).toString());
  lines << cells.join(QLatin1Char('\t'));
  for (int row : rows) {
    cells.clear();
    for (int column = 0; column < model_->columnCount(); ++column)
      cells << clean(model_->data(model_->index(row, column)).toString());
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void DBGrid::CopySelection() {
  // Without a dataset the clipboard keeps what it held.
  if (!model_->DataSet()) return;
  QApplication::clipboard()->setText(SelectionText());
}

void DBGrid::ExportToCsv() {
  Dataset* dataset = model_->DataSet();
  if (!dataset) return;
  SaveFileRequest request;
  const auto* table = qobject_cast<const TableDataset*>(dataset);
  // A table named CLIENTES proposes "clientes.csv"; a dataset of another kind, or one without a
  // table name, proposes "datos.csv".
  request.proposedFileName = (table && !table->TableName().isEmpty() ? table->TableName().toLower()
                                                                     : QStringLiteral("datos")) +
                             QStringLiteral(".csv");
  request.filterDescription =
      QStringLiteral("CSV para hojas de cálculo: separador \";\", decimales con \",\", UTF-8");
  request.filterPattern = QStringLiteral("*.csv");
  request.defaultSuffix = QStringLiteral("csv");
  request.parent = window();
  const std::optional<QString> path = CurrentDialogs().SaveFile(request);
  if (!path) return;

  const qint64 total = dataset->CountRows();
  // The path is filled in last, so a "%1" or "%2" within it stays as it is. The dialog counts in
  // int, hence the cap on its maximum.
  QProgressDialog progress(QStringLiteral("Exportando %1 registros a %2…").arg(total).arg(*path),
                           QStringLiteral("Cancelar"), 0, int(qMin<qint64>(total, INT_MAX)),
                           window());
  progress.setObjectName(QStringLiteral("dlgExportProgress"));
  progress.setWindowTitle(QStringLiteral("Exportar a CSV"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  // With these two off, the dialog stays up until the export returns, even if the count reaches
  // the total earlier.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  // Called with the rows done so far; false asks the export to stop. Capping at total keeps the
  // bar in range if more rows turn up than were counted. The events must run here for a click on
  // "Cancelar" to arrive, and the window modality keeps the user's input away from the grid's
  // window meanwhile.
  ExportCsv(*dataset, *path, [&](qint64 done) {
    progress.setValue(int(qMin(done, total)));
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  });
}

// The menu is a child of the grid, but the caller deletes it after use. The entries hold the
// column and the dataset as they are now, so it is built anew for each showing. With no clicked
// and no current column there may be no field, and the two ordering entries are then disabled.
QMenu* DBGrid::CreateContextMenu(int column) {
  if (column < 0) column = currentIndex().column();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("mnuRejilla"));
  Dataset* dataset = model_->DataSet();
  Field* field = model_->ColumnField(column);
  const bool sortable = dataset && field && !field->IsBlob();
  const QString name = field ? field->FieldName() : QString();
  // Each entry runs through RunGuarded. The letters after & differ from entry to entry; a new
  // entry needs one of its own.
  const auto add = [&](const QString& text, bool enabled, std::function<void()> run,
                       const QKeySequence& keys = {}) {
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    if (!keys.isEmpty()) action->setShortcut(keys);  // shown only; the grid takes the keys
    connect(action, &QAction::triggered, this, [run = std::move(run)] { RunGuarded(run); });
  };
  add(QStringLiteral("Orden &ascendente por %1").arg(name), sortable,
      [this, column] { SortByColumn(column, false); });
  add(QStringLiteral("Orden &descendente por %1").arg(name), sortable,
      [this, column] { SortByColumn(column, true); });
  add(QStringLiteral("Orden de la &tabla"), dataset && !dataset->Order().isEmpty(),
      [this] { ClearSort(); });
  menu->addSeparator();
  add(
      QStringLiteral("&Buscar…"), dataset != nullptr, [this] { emit findRequested(QString()); },
      QKeySequence::Find);
  add(
      QStringLiteral("Buscar &siguiente"), dataset != nullptr,
      [this] { emit findNextRequested(true); }, QKeySequence(Qt::Key_F3));
  // The find bar holds the filter's text and its "Filtrar" button.
  add(QStringLiteral("&Filtrar…"), FindField() != nullptr,
      [this] { emit findRequested(QString()); });
  add(QStringLiteral("&Quitar filtro"), dataset && dataset->Filtered(),
      [dataset] { dataset->ClearFilter(); });
  menu->addSeparator();
  add(
      QStringLiteral("&Copiar"), dataset != nullptr, [this] { CopySelection(); },
      QKeySequence::Copy);
  add(QStringLiteral("&Exportar a CSV…"), dataset != nullptr, [this] { ExportToCsv(); });
  return menu;
}

void DBGrid::contextMenuEvent(QContextMenuEvent* event) {
  int column = -1;
  QPoint at = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // The menu key or Shift+F10: the menu of the current cell, shown at that cell.
    column = currentIndex().column();
    const QRect cell = visualRect(currentIndex());
    // With no current cell the rectangle is invalid and the menu opens at the viewport's top left
    // corner.
    at = viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0));
  } else {
    // The titles pass their right-clicks on here too: the column comes from the screen position.
    column = columnAt(viewport()->mapFromGlobal(at).x());
  }
  // exec returns when the menu closes, and only then is the menu deleted.
  std::unique_ptr<QMenu> menu(CreateContextMenu(column));
  event->accept();
  menu->exec(at);
}
