// BitmapStatic: a static control that shows a bitmap stretched over its whole
// area (the pictures of the connection pages). A wizard bitmap is drawn again
// from its SVG at the control's size times the screen's device pixel ratio
// whenever either changes, so it stays as sharp as the text beside it. Without a bitmap it shows the
// button-face colour. A non-empty text is drawn on top, on one line, without
// '&' mnemonics, aligned by the static's style: SS_CENTERIMAGE centres it
// vertically, SS_CENTER horizontally, else SS_RIGHT aligns it right.
//
// To assistive technologies it is a picture (role Graphic) named by
// pictureName().
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class BitmapStatic : public QWidget {
  Q_OBJECT
 public:
  // Static style bits honoured when drawing the text.
  static constexpr unsigned SS_CENTER = 0x1;
  static constexpr unsigned SS_RIGHT = 0x2;
  static constexpr unsigned SS_CENTERIMAGE = 0x200;

  explicit BitmapStatic(QWidget* parent = nullptr);

  // Loads wizard bitmap `resourceId` (resources/pictures.h) and shows it.
  // Remembers the ID in any case; returns false when there is no such bitmap,
  // and the previous one stays.
  bool loadBitmap(int resourceId);
  // Shows `bitmap` (a null pixmap removes it) and repaints.
  void setBitmap(const QPixmap& bitmap);
  // Loads the remembered resource again when its ID is above 0.
  void reload();

  QPixmap bitmap() const { return bitmap_; }
  bool hasBitmap() const { return !bitmap_.isNull(); }
  int resourceId() const { return resourceId_; }  // -1 until loadBitmap

  void setText(const QString& text);
  QString text() const { return text_; }
  void setStyleFlags(unsigned flags);
  unsigned styleFlags() const { return style_; }
  // The alignment the text is drawn with (from the style flags).
  Qt::Alignment textAlignment() const;
  // The name a screen reader gives the picture: the accessible name when one
  // was set, else the description of the loaded wizard bitmap, else the text.
  QString pictureName() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The picture as it is painted: the wizard bitmap drawn for the control's
  // size and ratio, else the bitmap as set.
  QPixmap PaintedPicture();

  QPixmap bitmap_;
  QPixmap sharp_;  // the wizard bitmap at size() * devicePixelRatioF(), made on paint
  int resourceId_ = -1;
  int shownId_ = -1;  // the wizard bitmap on show, -1 for none or another picture
  QString text_;
  unsigned style_ = 0;
};
