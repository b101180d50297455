#pragma once
// How modules reach the main window without linking it: the main window installs these hooks
// while it is constructed and clears them when it is destroyed. Owns nothing.

#include <QString>
#include <functional>

#include "framework/ModuleParams.h"

struct MainWindowAccess {
  // OpenModule(name) of the main window.
  std::function<void(const QString& name)> OpenModule;
  // OpenModuleWithParams(name, params) of the main window.
  std::function<void(const QString& name, const TModuleParams& params)> OpenModuleWithParams;
  // Moves the focus to the next control in the window's tab order, as the Tab key does.
  std::function<void()> FocusNextControl;
};

// The hooks of the one main window; empty functions while there is none.
MainWindowAccess& frmMainAccess();
