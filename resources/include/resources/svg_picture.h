// Draws an SVG picture into an image of a given size. The programs draw their
// pictures with it, and the build draws the start-up banners ahead with it, so
// both give the same pixels.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The picture at `path` (a file or a Qt resource) drawn to fill `size`, or a
// null image when the size is empty or the picture cannot be read. Pictures
// with text need a QGuiApplication (for the fonts).
QImage RenderSvgPicture(const QString& path, const QSize& size);
