// In-memory registry, file probe, shutdown and version source for the
// Windows-family algorithms (target hostnet_fakes).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostnet/os_version.h"
#include "hostnet/registry.h"
#include "hostnet/system_services.h"

namespace hostnet {

class FakeRegistry final : public Registry {
 public:
  // Creates the key (and those above it) when missing.
  void CreateKey(RegistryRoot root, const std::string& path);
  void SetString(RegistryRoot root, const std::string& path, const std::string& name, const std::string& value);
  // A value that is not a string (REG_DWORD).
  void SetDword(RegistryRoot root, const std::string& path, const std::string& name, std::uint32_t value);
  // The key then fails to open (for writing only, or at all).
  void DenyOpen(RegistryRoot root, const std::string& path, bool writingOnly);
  // A string value as stored, whatever its length.
  std::optional<std::string> StoredString(RegistryRoot root, const std::string& path,
                                          const std::string& name) const;
  int WriteCount() const { return writes_; }

  bool CanOpen(RegistryRoot root, const std::string& path, bool forWriting) override;
  std::optional<std::vector<std::string>> SubkeyNames(RegistryRoot root, const std::string& path) override;
  bool HasValue(RegistryRoot root, const std::string& path, const std::string& name) override;
  std::optional<std::string> ReadString(RegistryRoot root, const std::string& path, const std::string& name,
                                        std::size_t maxBytes) override;
  bool WriteString(RegistryRoot root, const std::string& path, const std::string& name,
                   const std::string& value) override;

 private:
  struct Value {
    bool isString = true;
    std::string data;
  };
  struct Key {
    std::vector<std::string> children;    // names as created, in creation order
    std::map<std::string, Value> values;  // by lower-case name
    bool denyRead = false;
    bool denyWrite = false;
  };
  Key* Find(RegistryRoot root, const std::string& path);
  const Key* Find(RegistryRoot root, const std::string& path) const;
  Key& Create(RegistryRoot root, const std::string& path);

  std::map<std::string, Key> keys_;  // by root and lower-case path
  int writes_ = 0;
};

class FakeFileProbe final : public FileProbe {
 public:
  std::set<std::string> files;
  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
};

class FakeShutdown final : public SystemShutdown {
 public:
  int rebootCalls = 0;
  bool Reboot() override {
    ++rebootCalls;
    return true;
  }
};

class FakeCommandLineRunner final : public CommandLineRunner {
 public:
  std::vector<std::string> commandLines;  // as run, in order
  int result = 33;
  int WinExec(const std::string& commandLine) override {
    commandLines.push_back(commandLine);
    return result;
  }
};

class FakeVersionSource final : public VersionSource {
 public:
  std::optional<OsVersionInfo> info;
  std::optional<OsVersionInfo> Read() override { return info; }
};

}  // namespace hostnet
