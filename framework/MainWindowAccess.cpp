/*
 * Keeps the hooks in one function-local static, built on first call.
 */
#include "framework/MainWindowAccess.h"

MainWindowAccess& frmMainAccess() {
  static MainWindowAccess access;
  return access;
}
