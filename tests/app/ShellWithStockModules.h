#pragma once
// The main window shown and active with the stock modules over a sample database, and a
// settings file of its own in a temporary folder: the set-up of the tests that drive the
// whole shell. A test class derives from it, opens it in init() and closes it in cleanup().

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/SettingsLocation.h"
#include "app/main.h"
#include "framework/Modules.h"
#include "tests/modules/BrowserFixture.h"

class ShellWithStockModules {
 protected:
  // False when the window did not become active.
  bool OpenShell() {
    dir_ = std::make_unique<QTemporaryDir>();
    SetMainSettingsPath(dir_->filePath(QStringLiteral("corvandel.INI")));
    fixture_ = std::make_unique<BrowserFixture>();
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    window_->activateWindow();
    return QTest::qWaitForWindowActive(window_.get());
  }

  // The name of the module on screen; empty when none is.
  static QString ActiveName() {
    const TModuleInfo* active = ModuleInfoManager().ActiveModule();
    return active ? active->Name : QString();
  }

  void CloseShell() {
    // As at program end: the frames go before the window, and before their database.
    ModuleInfoManager().FreeFrames();
    window_.reset();
    fixture_.reset();
    SetMainSettingsPath(QString());
  }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<BrowserFixture> fixture_;
  std::unique_ptr<TfrmMain> window_;
};
