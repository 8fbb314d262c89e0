// Output helpers of skyvale-cli: aligned text tables for people, JSON for
// scripts. Everything a print server reports (names, network names, status
// lines) passes through here, so neither a terminal nor a JSON reader ever
// gets raw control bytes from the network.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace cli {

using Json = nlohmann::ordered_json;

// `text` made safe to print on a terminal: control characters (C0, DEL, C1)
// and bytes that are not valid UTF-8 are written as \xNN, and a backslash
// becomes "\\" so that the escaped form cannot be mistaken for the original.
std::string SanitizeForTerminal(std::string_view text);

// Number of characters (code points) of valid UTF-8 text: its width in a
// terminal for the scripts that the print server's texts use.
std::size_t DisplayWidth(std::string_view text);

// A table with a header line and one line per row, columns separated by two
// spaces and padded to their widest cell; no trailing blanks. Every cell is
// passed through SanitizeForTerminal. Rows shorter than the header get empty
// cells.
std::string FormatTable(const std::vector<std::string>& headers,
                        const std::vector<std::vector<std::string>>& rows);

// `value` as indented JSON followed by a line feed. Text that is not valid
// UTF-8 is replaced by U+FFFD instead of failing the whole output.
std::string DumpJson(const Json& value);

}  // namespace cli
