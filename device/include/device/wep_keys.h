// WEP keys generated from a passphrase.
//
// Both derivations are fixed bit for bit, so that the same passphrase gives
// the same keys as on every other machine the user sets up. Key texts are
// lower-case hexadecimal, two digits per key byte.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Four 40-bit keys (10 hex digits each), key 1 first. The passphrase bytes are
// folded into a 32-bit seed that drives a linear congruential generator.
// A key of all zeros is given as empty text; an empty passphrase gives four
// empty texts.
std::array<std::string, 4> DeriveWep64Keys(std::string_view passphrase);

// One 104-bit key (26 hex digits) into `key`: the first 13 bytes of the MD5
// digest of the passphrase repeated to fill 64 bytes. All zeros or an empty
// passphrase give empty text. False (and `key` emptied) when the digest
// cannot be computed, e.g. where a FIPS-only crypto provider refuses MD5:
// an empty text would pass for the all-zero key, which was never derived.
bool DeriveWep128Key(std::string_view passphrase, std::string& key);

// The bytes a passphrase is derived from. Keys made on other systems for the
// same passphrase come from its Windows-1252 (Western European) bytes, so
// the UTF-8 text is converted first. False when the text is not valid UTF-8
// or holds a character that has no Windows-1252 form (say "€" passes, "ő"
// does not); `bytes` is then emptied.
bool PassphraseBytesForKeys(std::string_view utf8, std::string& bytes);

// The all-zero rule: "0000000000" and the 26 zeros of a 128-bit key show as
// an empty key field; any other text is returned unchanged.
std::string BlankAllZeroKey(std::string_view keyText);
