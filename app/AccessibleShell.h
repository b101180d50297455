#pragma once
// What assistive technology reads of the shell besides the widgets' own descriptions: a hidden
// module frame exposes nothing of what it holds. Owns nothing; the interfaces it hands out
// belong to Qt's accessibility cache.

// Installs the descriptions; call once, before the main window is made.
void InstallShellAccessibility();
