// The wizard's messages: the service itself is shared with the launcher
// (appkit/message_service.h); the wizard adds its captions.
#pragma once

#include <QtGlobal>
#include <appkit/message_service.h>

// The caption of the pages' messages, and the application's title used by the
// input-error messages (AfxMessageBox style).
inline constexpr const char* kMessageCaption =
    QT_TRANSLATE_NOOP("StringTable", "Wireless USB Print Server");
inline constexpr const char* kApplicationTitle = "Skyvale";

// A message box (caption kMessageCaption) with the given text, icon and buttons.
Message PageMessage(const QString& text, MessageIcon icon = MessageIcon::Exclamation,
                    MessageButtons buttons = MessageButtons::Ok);
// A message with the application's title as caption, OK and the exclamation
// icon, as the input errors show them.
Message AppMessage(const QString& text, MessageIcon icon = MessageIcon::Exclamation);
