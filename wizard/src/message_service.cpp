#include "wizard/message_service.h"

#include <QCoreApplication>

Message PageMessage(const QString& text, MessageIcon icon, MessageButtons buttons) {
  return Message{QCoreApplication::translate("StringTable", kMessageCaption), text, icon, buttons};
}

Message AppMessage(const QString& text, MessageIcon icon) {
  return Message{QString::fromUtf8(kApplicationTitle), text, icon, MessageButtons::Ok};
}
