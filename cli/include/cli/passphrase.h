// Reading the passphrase for `skyvale-cli wep-keys`.
//
// The passphrase never comes from the command line, where every user of the
// machine can read it in the process list. It is read from standard input:
// the first line of a pipe or file, or, on a terminal, after a prompt with
// echo turned off.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace cli {

// The derivations take 1 to 32 bytes, as many as the wizard's passphrase
// field holds.
inline constexpr std::size_t kMaxPassphraseBytes = 32;

// The first line of `in` without its line end ("\n" or "\r\n"); nullopt when
// the input is empty. At most kMaxLineBytes are kept; longer lines are
// reported as too long by CheckPassphrase without being held in full.
std::optional<std::string> ReadPassphraseLine(std::istream& in);

// Writes `prompt` to `promptOut`, reads one line from the terminal `fd` with
// echo off, restores the terminal (also when the program is interrupted by a
// signal meanwhile) and ends the prompt line. A stop (Ctrl-Z) gives the shell
// its terminal back as it was; on continuing, echo goes off again and the
// line goes on with what was typed before the stop. The terminal's erase,
// kill and end-of-file keys work as on any line. nullopt when nothing could
// be read (end of input or a read error).
std::optional<std::string> ReadPassphraseFromTerminal(int fd, std::ostream& promptOut,
                                                      std::string_view prompt);

// Empty when `passphrase` can be used; otherwise why not, as one sentence.
std::string CheckPassphrase(std::string_view passphrase);

// Overwrites the text's bytes before it is released, so the passphrase does
// not linger in freed memory.
void WipeSecret(std::string& secret);

inline constexpr std::size_t kMaxLineBytes = 4096;

}  // namespace cli
