// StaticLink: a static that can act as a hyperlink. While its link is active
// it shows its text underlined in the link colour (blue, purple once
// visited), shows a hand cursor, and a click opens, in this order, the link
// text, its own text or the launcher string named by its control ID; the first
// that opens marks it visited, and when none does it beeps and goes inactive.
// An inactive link is a plain static that swallows clicks. The menu's only
// one, the background picture, is inactive: there is no string 1015.
#pragma once

#include <QColor>
#include <QLabel>
#include <functional>

class StaticLink : public QLabel {
  Q_OBJECT
 public:
  static constexpr QRgb kUnvisitedColour = 0x0000FF;  // pure blue
  static constexpr QRgb kVisitedColour = 0x800080;    // purple

  explicit StaticLink(QWidget* parent = nullptr);

  void setLink(const QString& link) { link_ = link; }
  QString link() const { return link_; }
  bool linkInactive() const { return linkInactive_; }
  void setLinkInactive(bool inactive);
  QColor linkColour() const { return colour_; }
  // Opens a link text; true when it opened. Default: the desktop's handler.
  void setOpener(std::function<bool(const QString&)> opener) { opener_ = std::move(opener); }
  // Called once the widget is a dialog's control `controlId`: the link is
  // inactive unless the launcher's string table has a string of that ID.
  virtual void attachToControl(int controlId);
  int controlId() const { return controlId_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void updateLook();

  QString link_;
  QColor colour_{QColor::fromRgb(kUnvisitedColour)};
  bool linkInactive_ = false;
  int controlId_ = 0;
  std::function<bool(const QString&)> opener_;
};
