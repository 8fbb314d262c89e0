#include "setup/security_input.h"

#include <device/device_config.h>
#include <resources/message_texts.h>

WepKeyCheck CheckDefaultWepKey(std::string_view text, std::size_t digits) {
  if (text.empty()) return WepKeyCheck::Empty;
  if (!IsHexText(text)) return WepKeyCheck::NotHex;
  if (text.size() != digits) return WepKeyCheck::WrongLength;
  return WepKeyCheck::Ok;
}

InputMessage WepKeyMessage(WepKeyCheck check, std::size_t digits) {
  switch (check) {
    case WepKeyCheck::Empty:
      return {texts::IDS_UNDEFINED_DEFAULT_KEY, nullptr};
    case WepKeyCheck::NotHex:
      return {texts::IDS_ILLEGAL_INPUT, nullptr};
    case WepKeyCheck::WrongLength:
      return {0, digits == kWepKeyDigits64 ? texts::kKeyLength10 : texts::kKeyLength26};
    case WepKeyCheck::Ok:
      break;
  }
  return {};
}

bool IsAcceptedWpaPassphrase(std::string_view bytes) {
  return bytes.size() >= kWpaPassphraseMin && bytes.size() <= kWpaPassphraseLimit;
}
