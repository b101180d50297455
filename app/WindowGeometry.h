#pragma once
// The main window's place and size: the designed start (position and client size) and the
// geometry kept in the settings file (section MAINSDI: TOP, LEFT, WIDTH, HEIGHT of the outer
// frame, and ISMAXIMIXED). Under a window manager the frame's size is known only once the
// window is framed, so a stored outer size is applied again then. Watches the window (an event
// filter); owns nothing.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <optional>

class IniFile;
class QWidget;

class WindowGeometry : public QObject {
  Q_OBJECT
 public:
  explicit WindowGeometry(QWidget* window);

  // Puts the window at position with the given client size (frame excluded).
  void ApplyDesigned(QPoint position, QSize clientSize);
  // Applies the stored geometry, each key at once and with the window's value as its default.
  void Read(const IniFile& settings);
  // Stores the geometry: only ISMAXIMIXED=1 for a maximised window, else all five keys.
  void Write(IniFile& settings) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyPendingOuterSize();

  QWidget* window_;
  // The stored outer width and height, until the frame around them is known.
  std::optional<int> pendingOuterWidth_;
  std::optional<int> pendingOuterHeight_;
};
