#pragma once
// How many statements the data layer has run in this process (cursors opened and statements
// executed): through a server each one is at least one round trip, so this is what a step
// costs there, whatever the machine's speed.

#include <QtGlobal>

qint64 StatementsRun();
