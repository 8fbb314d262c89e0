// The pictures of both programs, drawn by us as SVG and kept in the Qt resource
// system (":/skyvale/pictures/<id>.svg"); they are rendered at the pixel sizes
// the programs expect. The QPixmap functions need a QGuiApplication; the QImage
// ones do not.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// Wizard bitmaps.
inline constexpr int kBitmapBannerLarge = 131;   // 866 x 60, for 120 x 120 dpi displays
inline constexpr int kBitmapBannerSmall = 132;   // 650 x 58, otherwise
inline constexpr int kBitmapPrintServer = 154;   // 368 x 203, detection page
inline constexpr int kBitmapPrinterCable = 155;  // 416 x 190, connect printer page
inline constexpr int kBitmapPrinter = 156;       // 420 x 189, add printer page

// The size of a wizard bitmap, or an empty size for an unknown ID.
QSize WizardBitmapSize(int id);

// A wizard bitmap at its size; a null image/pixmap for an unknown ID.
QImage WizardBitmapImage(int id);
QPixmap WizardBitmap(int id);
// A wizard bitmap drawn for a control of `logicalSize` on a display with
// `ratio` device pixels per logical pixel, so that it stays sharp at any size
// and scale; the pixmap carries the ratio. Null for an unknown ID.
QPixmap WizardBitmap(int id, const QSize& logicalSize, qreal ratio);

// The banner resource for a display's logical dots per inch: 131 when both are
// 120, else 132.
int BannerBitmapId(int dpiX, int dpiY);

// What a screen offers, as Qt reports it: its logical dots per inch and the
// ratio of device pixels to logical ones.
struct ScreenResolution {
  qreal logicalDpiX = 96;
  qreal logicalDpiY = 96;
  qreal devicePixelRatio = 1;
};
class QScreen;
ScreenResolution ResolutionOf(const QScreen* screen);  // 96 dpi at ratio 1 without a screen

// The display's pixels per inch as the banner choice means them: device pixels
// per logical inch. With Qt's high-DPI scaling a 120-dpi desktop (125 %) shows
// as 96 logical dpi at a ratio of 1.25; without it, as 120 at a ratio of 1.
// Either way this is 120. (The physical DPI from the monitor's size is another
// thing: it does not follow the user's scaling and is often wrong.)
int DeviceDotsPerInch(qreal logicalDpi, qreal devicePixelRatio);
int BannerBitmapId(const ScreenResolution& screen);
// The chosen banner, rendered so that one of its pixels is one device pixel
// (131 at its 866 x 60) or, for 132, at its size in logical pixels times the
// ratio; the pixmap carries the screen's device pixel ratio.
QPixmap BannerBitmap(const ScreenResolution& screen);
// The same for pages whose text is `textScale` times the usual size
// (DesktopTextScale): the banner grows with them.
QPixmap BannerBitmap(const ScreenResolution& screen, qreal textScale);

// What a picture shows, for assistive technologies (the banner: the title
// painted on it); empty for an unknown ID.
QString WizardBitmapDescription(int id);

// Launcher pictures (a separate resource namespace: its 155 and 156 are not the
// wizard's):
//   IMAGE 162       640 x 480 background
//   bitmaps 153, 161, 156         405 x 17 button strips (three 135 x 17 frames:
//                                 disabled, highlighted, normal)
//   bitmaps 168, 169, 165, 155, 167  444 x 13 strips (frames of 148 x 13)
//   icon 128 (32 x 32), cursor 170 (32 x 32, hot spot at its tip, (7, 1))
inline constexpr int kLauncherBackground = 162;
inline constexpr int kLauncherIcon = 128;
inline constexpr int kLauncherCursor = 170;
QSize LauncherPictureSize(int id);
QImage LauncherPictureImage(int id);
QPixmap LauncherPicture(int id);
