// render_picture: draws an SVG picture at the given size, exactly as the
// programs draw it, and writes its pixels as they lie in memory (32-bit
// premultiplied ARGB, row after row, this machine's byte order). The build uses
// it for the banners the wizard shows at start: taking the pixels as they are
// costs the start nothing, where drawing them (or even decoding a PNG, which
// loads Qt's image plugins) cost it a good part of its time.
//
//   render_picture SOURCE.svg WIDTH HEIGHT OUT.argb
#include <cstdio>
#include <cstdlib>

#include <QGuiApplication>
#include <QFile>
#include <QImage>

#include "resources/svg_picture.h"

namespace {

bool ReadSide(const char* text, int& side) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 1 || value > 4096) return false;
  side = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: render_picture SOURCE.svg WIDTH HEIGHT OUT.argb\n");
    return 2;
  }
  int width = 0, height = 0;
  if (!ReadSide(argv[2], width) || !ReadSide(argv[3], height)) {
    std::fprintf(stderr, "render_picture: width and height must be 1 to 4096\n");
    return 2;
  }
  int appArgc = 1;
  QGuiApplication app(appArgc, argv);  // fonts, for the pictures' text
  const QImage image = RenderSvgPicture(QString::fromLocal8Bit(argv[1]), QSize(width, height));
  if (image.isNull()) {
    std::fprintf(stderr, "render_picture: %s is not a picture that can be drawn\n", argv[1]);
    return 1;
  }
  QFile out(QString::fromLocal8Bit(argv[4]));
  const auto bytes = static_cast<qint64>(image.sizeInBytes());
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes) {
    std::fprintf(stderr, "render_picture: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
