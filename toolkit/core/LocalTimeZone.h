#pragma once
// Process-wide set-up of local time conversions.

#include <QByteArray>
#include <QFileInfo>
#include <ctime>

// While TZ is unset, glibc checks /etc/localtime again on every local-time conversion (one
// system call per timestamp read from the database). Pinning TZ to that same file keeps every
// value as it was and reads the file once; a change of the system's time zone then takes effect
// at the next start. Call first thing in main().
inline void PinLocalTimeZone() {
  if (!qEnvironmentVariableIsEmpty("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
    return;
  qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
  tzset();
}
