#pragma once
// The designed layouts use Tahoma and MS Sans Serif, which Linux desktops rarely have: this
// falls back to faces of similar width so labels fit their places. Call once, before any
// window is made.
void UseMetricCompatibleFonts();
