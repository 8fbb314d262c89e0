// PictureCtrl: a StaticLink that shows a picture stretched over its whole
// area (the menu's background, IMAGE 162), drawn from its SVG at the control's
// size and device pixel ratio, again when either changes. It erases nothing:
// without a picture nothing is drawn at all.
#pragma once

#include <QPixmap>

#include "launcher/sharp_picture.h"
#include "launcher/static_link.h"

class PictureCtrl : public StaticLink {
  Q_OBJECT
 public:
  // With `loadOnCreate` the background picture is loaded when the control is
  // attached to a dialog control (an ID above 0).
  explicit PictureCtrl(bool loadOnCreate, QWidget* parent = nullptr);

  // Loads IMAGE resource `resourceId` (the launcher has one, 162). False when
  // there is no such picture; the previous one stays.
  bool loadPictureResource(int resourceId);
  bool hasPicture() const { return picture_.hasPicture(); }
  // The picture as the last paint drew it.
  const QPixmap& paintedPicture() const { return picture_.drawn(); }
  void attachToControl(int controlId) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SharpPicture picture_;
  bool loadOnCreate_;
};
