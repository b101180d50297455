/*
 * Connects the action manager to the module on screen and holds the images and the user and
 * computer names. An execution goes from the manager's OnExecute hook to ActionManagerExecute and
 * on to the active frame's ExecuteAction; without a bound handler it ends in EmptyExecute.
 * Counting or fetching actions throws until SetActionManager has supplied a manager, and the
 * actions must exist by then to get an empty handler.
 */
#include "framework/dmActions.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <climits>
#include <vector>

#include "framework/Modules.h"
#include "toolkit/core/Exception.h"

// The resource lives in a static library: nothing else references it, so it is initialised
// explicitly (outside any namespace, as Q_INIT_RESOURCE requires).
static void InitFrameworkImages() {
  Q_INIT_RESOURCE(images);
}

namespace {

TdmAppActions*& Instance() {
  static TdmAppActions* instance = nullptr;
  return instance;
}

// By index: 0 two people, 1 a computer, 2 a document page, 3..6 first/previous/next/last,
// 7..9 page with a red plus/minus/tick, 10 black tick, 11 black cross.
const char* const kImageFiles[] = {
    "00-people.svg",     "01-computer.svg",  "02-page.svg", "03-first.svg",
    "04-previous.svg",   "05-next.svg",      "06-last.svg", "07-page-plus.svg",
    "08-page-minus.svg", "09-page-tick.svg", "10-tick.svg", "11-cross.svg",
};

QString NoManagerMessage() {
  return QStringLiteral("No es valida la referencia al manejador de acciones");
}

}  // namespace

TdmAppActions::TdmAppActions(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("dmAppActions"));
  InitFrameworkImages();
  // Append order makes the array position the image index: acAlta's 7 picks 07-page-plus.svg.
  for (const char* file : kImageFiles) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/framework/images/") + QLatin1String(file), QSize(16, 16));
    images_.append(icon);
  }
  userName_ = UpperAscii(ReadUserName());
  computerName_ = UpperAscii(ReadComputerName());
}

TdmAppActions::~TdmAppActions() {
  // A manager that outlives this module must not keep hooks into it.
  if (manager_) {
    manager_->OnExecute = nullptr;
    for (int i = 0; i < manager_->ActionCount(); ++i)
      manager_->SetOwnHandler(manager_->ActionByIndex(i), nullptr);
  }
  // SetAppActionsInstance may have installed another instance meanwhile; that pointer must stay.
  if (Instance() == this) Instance() = nullptr;
}

void TdmAppActions::SetActionManager(TActionManager* manager) {
  TActionManager* previous = manager_;
  // Set before AssignEmptyHandlers, which reaches the actions through ActionCount and would throw
  // on a null manager.
  manager_ = manager;
  if (manager) {
    manager->OnExecute = [this](QAction* action, bool& handled) {
      ActionManagerExecute(action, handled);
    };
    AssignEmptyHandlers();
  } else if (previous) {
    previous->OnExecute = nullptr;
  }
}

int TdmAppActions::ActionCount() const {
  if (!manager_) throw Exception(NoManagerMessage());
  return manager_->ActionCount();
}

QAction* TdmAppActions::ActionByIndex(int index) const {
  if (!manager_) throw Exception(NoManagerMessage());
  return manager_->ActionByIndex(index);
}

void TdmAppActions::ActionManagerExecute(QAction* action, bool& handled) {
  TModuleInfo* active = ModuleInfoManager().ActiveModule();
  // With no frame active, handled stays false as it arrived; ExecuteAction returns true only when
  // the frame had a handler bound.
  if (active && active->Frame()) handled = active->Frame()->ExecuteAction(action);
}

void TdmAppActions::AssignEmptyHandlers() {
  for (int i = 0; i < ActionCount(); ++i)
    manager_->SetOwnHandler(ActionByIndex(i), [this](QAction* sender) { EmptyExecute(sender); });
}

void TdmAppActions::EmptyExecute(QAction*) {}

QString TdmAppActions::ReadUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  // The entry's strings point into this buffer, so it must live until pw_name is converted.
  std::vector<char> buffer(static_cast<size_t>(size));
  passwd entry{};
  passwd* result = nullptr;
  // A zero return with a null result means there is no entry for this user id.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
      !result->pw_name)
    return {};
  return NameWithinLimit(QString::fromLocal8Bit(result->pw_name), kMaxUserNameLength);
}

QString TdmAppActions::ReadComputerName() {
  char buffer[HOST_NAME_MAX + 1] = {};
  // Passing one byte less keeps the last zero as terminator even when the name is cut.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
  return NameWithinLimit(QString::fromLocal8Bit(buffer), kMaxComputerNameLength);
}

// An overlong name becomes empty, not shortened; one of exactly maxLength still passes.
QString TdmAppActions::NameWithinLimit(const QString& name, int maxLength) {
  return name.size() <= maxLength ? name : QString();
}

// Only a-z change, so "josé" gives "JOSé".
QString TdmAppActions::UpperAscii(const QString& text) {
  QString result = text;
  for (QChar& c : result) {
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') c = QChar(char16_t(u - u'a' + u'A'));
  }
  return result;
}

TdmAppActions* AppActions() {
  TdmAppActions*& instance = Instance();
  // The application object, when there is one, becomes the parent and deletes the instance with
  // itself.
  if (!instance) instance = new TdmAppActions(QCoreApplication::instance());
  return instance;
}

void SetAppActionsInstance(TdmAppActions* instance) {
  // Only the pointer changes: the previous instance is not deleted, and after null the next
  // AppActions() builds a new one.
  Instance() = instance;
}
