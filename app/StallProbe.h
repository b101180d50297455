#pragma once
// Notes every stretch of more than 50 ms in which the event loop did not turn: a timer that
// should tick every 10 ms finds how long it was held up. Each line gives the time since the
// probe started, the stall's length (both in ms) and the user's step it belongs to (the last
// key, click or action before it), tab-separated. Owns its file.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <memory>

class StallProbe : public QObject {
 public:
  static constexpr int StallMs = 50;

  // A probe writing to the file CORVANDEL_STALL_LOG names; none without that variable.
  static std::unique_ptr<StallProbe> FromEnvironment();
  explicit StallProbe(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tick();

  QFile file_;
  QElapsedTimer clock_;
  qint64 lastTick_ = 0;
  QString step_ = QStringLiteral("inicio");
  QTimer ticker_;
};
