// The registry as the Windows-family algorithms use it. Paths are
// backslash-separated, key and value names compare without regard to case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace hostnet {

enum class RegistryRoot { LocalMachine, CurrentUser };

class Registry {
 public:
  virtual ~Registry() = default;
  // Whether the key exists and opens with this access.
  virtual bool CanOpen(RegistryRoot root, const std::string& path, bool forWriting) = 0;
  // The key's subkey names in enumeration order; nullopt when it does not open.
  virtual std::optional<std::vector<std::string>> SubkeyNames(RegistryRoot root,
                                                              const std::string& path) = 0;
  virtual bool HasValue(RegistryRoot root, const std::string& path, const std::string& name) = 0;
  // A string value that fits `maxBytes` with its terminating zero; nullopt
  // when the key or value is missing, not a string, or longer.
  virtual std::optional<std::string> ReadString(RegistryRoot root, const std::string& path,
                                                const std::string& name, std::size_t maxBytes) = 0;
  // Writes a string value (with its terminating zero). False when the key
  // does not open for writing.
  virtual bool WriteString(RegistryRoot root, const std::string& path, const std::string& name,
                           const std::string& value) = 0;
};

}  // namespace hostnet
