#pragma once
// Makes a file read-only for this process while the object lives: for an ordinary user by its
// mode; for root, whom modes do not stop, by the immutable attribute, which also refuses
// writes through descriptors opened before. Owns nothing but the change, undone at the end.

#include <QString>

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const QString& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool Applied() const { return applied_; }
  // Writable again now, not only at the end.
  void Undo();

 private:
  QString path_;
  bool immutable_ = false;
  bool applied_ = false;
  unsigned mode_ = 0;
};
