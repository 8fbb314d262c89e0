// The menu's own texts for a start that failed, by the shell's result code.
// (The wizard's texts for its port tool start differ; each program keeps its
// own.)
#pragma once

#include <string>

namespace launcher {

inline constexpr char kWarningCaption[] = "Warning";
// The menu program's title: the caption of the driver installer's messages.
inline constexpr char kLauncherTitle[] = "Tessaly";

// The text shown for a start result, empty when nothing is shown (a success,
// above 32, or a code without a text).
std::string LaunchWarningText(int result);

}  // namespace launcher
