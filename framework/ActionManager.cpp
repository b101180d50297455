/*
 * Builds the shared record actions from a table and sends each trigger down one guarded path.
 * AddAction connects an action's triggered signal to Execute, which offers it to the OnExecute
 * hook first and falls back to the action's own handler when the hook leaves it unhandled. List
 * position is the public index, so the order of AddAction calls matters.
 */
#include "framework/ActionManager.h"

#include <stdexcept>

#include "framework/dmActions.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

struct StockAction {
  const char* objectName;
  const char* caption;
  const char* hint;
  int tag;
  int imageIndex;
};

// In index order: this order is the action index every module binds by.
constexpr StockAction kStockActions[] = {
    {"acAlta", "&Añadir", "Añadir un registro", 0, 7},
    {"acModificar", "&Modificar", "Modificar el registro activo", 1, 9},
    {"acEliminar", "&Eliminar", "Borrar el registro activo", 2, 8},
    {"acGuardar", "&Guardar", "Guardar los cambios", 0, 10},
    {"acCancelar", "&Cancelar", "Cancelar los cambios", 0, 11},
    {"acPrimero", "&Primero", "Primer registro", 0, 3},
    {"acAnterior", "A&nterior", "Registro anterior", 0, 4},
    {"acPosterior", "P&osterior", "Registro posterior", 0, 5},
    {"acUltimo", "U&ltimo", "Ultimo regisro", 0, 6},
};

}  // namespace

TActionManager::TActionManager(QObject* parent) : QObject(parent) {}

void TActionManager::CreateStockActions() {
  CreateStockActions(AppActions()->BarManagerImages());
}

void TActionManager::CreateStockActions(const QList<QIcon>& images) {
  for (const StockAction& stock : kStockActions) {
    auto* action = new QAction(QString::fromUtf8(stock.caption), this);
    action->setObjectName(QString::fromLatin1(stock.objectName));
    const QString hint = QString::fromUtf8(stock.hint);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    action->setData(stock.tag);
    action->setProperty("tag", stock.tag);
    action->setProperty("imageIndex", stock.imageIndex);
    // A short or empty image list leaves the action without an icon; the highest index in the
    // table, 11, needs twelve images.
    if (stock.imageIndex < images.size()) action->setIcon(images.at(stock.imageIndex));
    // Execute ignores the action until something enables it, such as a module's
    // UpdateActionStates.
    action->setEnabled(false);
    action->setVisible(true);
    AddAction(action);
  }
}

QAction* TActionManager::ActionByIndex(int index) const {
  if (index < 0 || index >= actions_.size())
    throw std::out_of_range("TActionManager::ActionByIndex: index out of range");
  return actions_.at(index);
}

void TActionManager::AddAction(QAction* action) {
  action->setParent(this);
  actions_.append(action);
  connect(action, &QAction::triggered, this, [this, action] { Execute(action); });
  // Drops both references when the action is deleted elsewhere; the actions after it then move
  // down one index.
  connect(action, &QObject::destroyed, this, [this, action] {
    actions_.removeAll(action);
    ownHandlers_.remove(action);
  });
}

void TActionManager::SetOwnHandler(QAction* action, std::function<void(QAction*)> handler) {
  ownHandlers_.insert(action, std::move(handler));
}

void TActionManager::Execute(QAction* action) {
  RunGuarded([this, action] {
    if (!action || !action->isEnabled()) return;
    bool handled = false;
    if (OnExecute) OnExecute(action, handled);
    if (handled) return;
    // The stored function can be empty, as after SetOwnHandler with nullptr, so both the entry and
    // its content are tested.
    const auto own = ownHandlers_.constFind(action);
    if (own != ownHandlers_.constEnd() && *own) (*own)(action);
  });
}
