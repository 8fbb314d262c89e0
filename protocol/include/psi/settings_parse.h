// Parsing of the SKYVALE_* settings texts, separate from the environment so
// that it can be checked case by case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace psi {

// A UDP port, 1 to 65535, decimal.
std::optional<std::uint16_t> ParsePort(std::string_view text);
// A dotted-decimal IPv4 address.
std::optional<std::string> ParseIpv4(std::string_view text);
// Comma-separated dotted-decimal IPv4 addresses; blanks around each are
// ignored; an empty text is an empty list.
std::optional<std::vector<std::string>> ParseAddressList(std::string_view text);
// A positive, finite timing scale ("0.05"), read the same whatever the locale.
std::optional<double> ParseTimingScale(std::string_view text);

}  // namespace psi
