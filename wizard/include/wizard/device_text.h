// Texts that come from the print server are bytes in whatever encoding the
// device was given (UTF-8 from this wizard, Windows-1252 from older tools,
// anything from elsewhere). They are shown as well as they can be, and a
// text the user did not edit goes back to the device byte for byte.
#pragma once

#include <string>
#include <string_view>

#include <QString>

// UTF-8 when the bytes are valid UTF-8, else Windows-1252 (every byte shown).
QString ShownDeviceText(std::string_view bytes);

// A printer status as the device reports it ends with the line's carriage
// return; shown without it (and without trailing blanks).
QString ShownStatusText(std::string_view bytes);

// The bytes to store for `shown`, a text first filled from `original`:
// `original` itself while the text is unchanged, else its UTF-8 form.
std::string DeviceBytesFor(const QString& shown, const std::string& original);

// A tooltip that shows `text` exactly as it is. Qt renders a tooltip as HTML
// whenever it looks like HTML, so a name from the air such as
// "<img width=4000 height=3000 src>" would draw a screen-sized tip: the text
// goes in escaped, inside a paragraph that keeps its blanks.
QString PlainToolTip(const QString& text);
