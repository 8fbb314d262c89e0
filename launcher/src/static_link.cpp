#include "launcher/static_link.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>
#include <resources/string_table.h>

StaticLink::StaticLink(QWidget* parent) : QLabel(parent) {
  opener_ = [](const QString& link) {
    return !link.isEmpty() && QDesktopServices::openUrl(QUrl::fromUserInput(link));
  };
  updateLook();
}

void StaticLink::setLinkInactive(bool inactive) {
  linkInactive_ = inactive;
  updateLook();
}

void StaticLink::attachToControl(int controlId) {
  controlId_ = controlId;
  setLinkInactive(!HasLauncherString(controlId));
}

void StaticLink::updateLook() {
  if (linkInactive_) {
    unsetCursor();
    setStyleSheet(QString());
    return;
  }
  setCursor(Qt::PointingHandCursor);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, colour_);
  setPalette(palette);
}

void StaticLink::mousePressEvent(QMouseEvent* event) {
  if (linkInactive_) {
    // A plain static: the press does nothing here. It goes on to the dialog,
    // which starts dragging the window by its background.
    event->ignore();
    return;
  }
  for (const QString& candidate : {link_, text(), LoadLauncherString(controlId_)}) {
    if (!candidate.isEmpty() && opener_ && opener_(candidate)) {
      colour_ = QColor::fromRgb(kVisitedColour);
      updateLook();
      update();
      return;
    }
  }
  QApplication::beep();
  setLinkInactive(true);
}
