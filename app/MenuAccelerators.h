#pragma once
// Automatic accelerator marks for menu captions: a caption without a mark gets "&" before its
// first letter or digit that no other entry of the same menu uses yet. Owns nothing.

#include <QSet>
#include <QString>

class MenuAccelerators {
 public:
  // The caption as it should be shown, recording the access key it takes (if any).
  QString Mark(const QString& caption);

 private:
  QSet<QChar> used_;
};
