#pragma once
// The settings file: INI text of sections and keys. Made for one use; holds no state between
// uses, so every read sees the file as it is at that moment.
//
// The file is handled as bytes: a write changes or adds only its own line and keeps every
// other byte. Values read as UTF-8 when they are valid UTF-8, else as Latin-1. Only a regular
// file of at most 1 MiB is read; anything else (a FIFO, a device, a larger file) reads as
// absent and a write to it raises SettingsWriteError instead of replacing it. Of two sections
// of the same name only the first counts; tabs count as blanks.

#include <QString>
#include <optional>

#include "toolkit/core/Exception.h"

class SettingsWriteError : public Exception {
 public:
  using Exception::Exception;
  const char* kind() const noexcept override { return "SettingsWriteError"; }
};

class IniFile {
 public:
  explicit IniFile(QString path);
  ~IniFile();

  const QString& FileName() const { return path_; }

  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
  int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
  // The key's value as ReadInteger reads it; nothing when the key is absent or unreadable.
  std::optional<int> ReadIntegerValue(const QString& section, const QString& key) const;
  // Raise SettingsWriteError, in Spanish and naming the file and the cause, when the file
  // cannot be written, and also when the write would make it larger than the reader takes:
  // the file then stays as it was.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);

 private:
  QString path_;
};

// The executable's path with the extension of its file name replaced by ".INI" (appended when
// there is none; dots in folder names do not count).
QString SettingsPathFor(const QString& executablePath);
// SettingsPathFor the running executable.
QString ApplicationSettingsPath();
