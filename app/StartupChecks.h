#pragma once
// The checks that start-up makes before it creates anything: the screen size and the texts of
// the messages it shows. Plain functions; own nothing.

#include <QSize>
#include <QString>

constexpr int kMinScreenWidth = 800;
constexpr int kMinScreenHeight = 600;

// Both bounds inclusive.
bool ScreenIsLargeEnough(const QSize& screen);
QString ResolutionMessage();
QString AlreadyRunningMessage();
// Shows a message of start-up: caption "Información", no icon, one OK button.
void ShowStartupInformation(const QString& text);
