#pragma once
// The main window's action manager: the nine record actions in index order, an execute hook
// and the images they show. Owns its actions (Qt children).

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <functional>

class TActionManager : public QObject {
  Q_OBJECT
 public:
  explicit TActionManager(QObject* parent = nullptr);

  // Builds the nine stock actions (acAlta .. acUltimo) with captions, hints, tags and images.
  // The images come from AppActions()->BarManagerImages(); the overload takes them directly.
  // Each action keeps its tag in data() and property "tag", its image in property "imageIndex".
  void CreateStockActions();
  void CreateStockActions(const QList<QIcon>& images);

  int ActionCount() const { return actions_.size(); }
  QAction* ActionByIndex(int index) const;  // std::out_of_range outside 0..count-1
  void AddAction(QAction* action);          // takes ownership; wires execution

  // The execute hook: gets the action and an in-out handled flag that arrives false.
  std::function<void(QAction*, bool&)> OnExecute;
  // Each action's own handler, run when the hook leaves handled false.
  void SetOwnHandler(QAction* action, std::function<void(QAction*)> handler);

  // Runs an action as a click would (a disabled action does nothing). Errors go to the
  // default error display.
  void Execute(QAction* action);

 private:
  QList<QAction*> actions_;
  QHash<QAction*, std::function<void(QAction*)>> ownHandlers_;
};
