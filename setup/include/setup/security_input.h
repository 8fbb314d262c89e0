// What the security page accepts on Next, as plain rules over bytes, so that
// skyvale-cli refuses exactly what the wizard refuses, with the same message.
#pragma once

#include <cstddef>
#include <string_view>

// Longest SSID and WEP passphrase the page lets one type, and the WPA-PSK
// passphrase's bounds, in bytes as the print server gets them.
inline constexpr std::size_t kSsidLimit = 32;
inline constexpr std::size_t kWepPassphraseLimit = 32;
inline constexpr std::size_t kWpaPassphraseMin = 8;
inline constexpr std::size_t kWpaPassphraseLimit = 63;

// Hexadecimal digits of a 64-bit and of a 128-bit WEP key.
inline constexpr std::size_t kWepKeyDigits64 = 10;
inline constexpr std::size_t kWepKeyDigits128 = 26;

// The outcome of the default key's check, in the order the page makes them.
enum class WepKeyCheck {
  Ok,
  Empty,        // message 115, focus to the field
  NotHex,       // message 114, the field is cleared
  WrongLength,  // "The required key length is 10 (26) characters !", its text selected
};

// The check the page makes on the default key's field: empty, then
// hexadecimal digits only, then exactly `digits` of them.
WepKeyCheck CheckDefaultWepKey(std::string_view text, std::size_t digits);

// The message a refused key gets: a string table ID (the `id` out) for
// Empty and NotHex, else 0 and the length text for `digits` in `text`.
// Nothing for Ok.
struct InputMessage {
  int id = 0;                  // string table ID, 0 when `text` is given instead
  const char* text = nullptr;  // a page's own text
};
InputMessage WepKeyMessage(WepKeyCheck check, std::size_t digits);

// A WPA-PSK passphrase of kWpaPassphraseMin to kWpaPassphraseLimit bytes;
// otherwise the page shows message 116.
bool IsAcceptedWpaPassphrase(std::string_view bytes);
