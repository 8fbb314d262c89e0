// HoverButton: the menu's picture button. It is drawn from a strip of three
// frames side by side (0 disabled, 1 highlighted: pointer over it or pressed,
// 2 normal), takes the size of one frame, and shows the hover cursor while the
// pointer is over it. Nothing else is drawn: no text, no focus rectangle; the
// button's text is its name for assistive technologies. The strip and the
// cursor are drawn from their SVGs at the device pixel ratio of the screen the
// button is on, again when it changes.
#pragma once

#include <QAbstractButton>
#include <QCursor>
#include <QPixmap>
#include <optional>

#include "launcher/sharp_picture.h"

// The frame shown: 0 when disabled (whatever the pointer does), 1 when
// pressed or under the pointer, else 2.
int HoverButtonFrame(bool enabled, bool pressed, bool hovered);

class HoverButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit HoverButton(QWidget* parent = nullptr);

  // Loads launcher strip `resourceId` in place of the previous one; the frame
  // is a third of its width (rounded down: the last columns of a strip whose
  // width is not divisible by 3 never show) and its full height, and the
  // button takes that size, keeping its top-left corner. False when there is
  // no such picture (the previous strip stays).
  bool loadStripBitmap(int resourceId);
  // The cursor shown over the button: launcher cursor `resourceId`, or the
  // standard one for 0. False when there is no such cursor.
  bool setHoverCursor(int resourceId);

  int stripId() const { return stripId_; }
  QSize frameSize() const { return frameSize_; }
  bool hovered() const { return hovered_; }
  // The frame the next paint shows.
  int currentFrame() const { return HoverButtonFrame(isEnabled(), isDown(), hovered_); }
  QSize sizeHint() const override { return frameSize_; }
  // The strip as the last paint drew it: all three frames, at the device
  // pixel ratio it was drawn for.
  const QPixmap& paintedStrip() const { return strip_.drawn(); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The cursor for the button's current device pixel ratio.
  void makeHoverCursor();

  SharpPicture strip_;
  QSize stripSize_;
  QSize frameSize_;
  int stripId_ = 0;
  bool hovered_ = false;
  SharpPicture cursorPicture_;
  std::optional<QCursor> hoverCursor_;
};
