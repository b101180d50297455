/*
 * Records what is asked of a frame and builds the linked actions that the framework tests run on.
 * Each logging override writes its entry to the shared FrameLog, and those with base behaviour
 * then pass the call on. The log and the live count are process-wide, so a test that compares them
 * calls Reset first.
 */
#include "FrameworkFixture.h"

#include "toolkit/core/Exception.h"

QStringList& FrameLog::Entries() {
  static QStringList entries;
  return entries;
}

int& FrameLog::Alive() {
  static int alive = 0;
  return alive;
}

void FrameLog::Reset() {
  Entries().clear();
  Alive() = 0;
}

LoggingFrame::LoggingFrame(QString tagName) : tag(std::move(tagName)) {
  ++FrameLog::Alive();
  FrameLog::Entries() << QStringLiteral("Construct ") + tag;
}

LoggingFrame::~LoggingFrame() {
  --FrameLog::Alive();
  FrameLog::Entries() << QStringLiteral("Destroy ") + tag;
}

void LoggingFrame::SetParams(const TModuleParams& params) {
  FrameLog::Entries() << QStringLiteral("SetParams %1 %2").arg(tag).arg(params.size());
  TfrmCustomModule::SetParams(params);
}

// Logged before the base call, so anything the base calls on this frame appears after this entry.
void LoggingFrame::CreateWithParams(const TModuleParams& params) {
  FrameLog::Entries() << QStringLiteral("CreateWithParams %1 %2").arg(tag).arg(params.size());
  TfrmCustomModule::CreateWithParams(params);
}

void LoggingFrame::UpdateActionStates() {
  FrameLog::Entries() << QStringLiteral("UpdateActionStates ") + tag;
  TfrmCustomModule::UpdateActionStates();
}

void LoggingFrame::ShowBoundActions() {
  FrameLog::Entries() << QStringLiteral("ShowBoundActions ") + tag;
  TfrmCustomModule::ShowBoundActions();
}

void LoggingFrame::BindActions() {
  FrameLog::Entries() << QStringLiteral("BindActions ") + tag;
}

void LoggingFrame::AfterCreate() {
  FrameLog::Entries() << QStringLiteral("AfterCreate ") + tag;
}

// Replaces the logging override, so a failing frame leaves no AfterCreate entry.
void FailingFrame::AfterCreate() {
  throw Exception(QStringLiteral("No se pudo abrir la tabla"));
}

LinkedActions::LinkedActions() {
  // Drops modules left in the registry by earlier code, so each fixture starts with an empty one.
  FreeModuleInfoManager();
  actions = new TdmAppActions();
  SetAppActionsInstance(actions);
  manager = new TActionManager();
  manager->CreateStockActions(actions->BarManagerImages());
  actions->SetActionManager(manager);
}

LinkedActions::~LinkedActions() {
  FreeModuleInfoManager();
  delete manager;
  delete actions;
}
