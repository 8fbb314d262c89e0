#include "hostnet/fake_windows_services.h"

#include <algorithm>
#include <cctype>

namespace hostnet {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string KeyId(RegistryRoot root, const std::vector<std::string>& segments, std::size_t count) {
  std::string id = root == RegistryRoot::LocalMachine ? "hklm" : "hkcu";
  for (std::size_t i = 0; i < count; ++i) id += "\\" + Lower(segments[i]);
  return id;
}

}  // namespace

FakeRegistry::Key* FakeRegistry::Find(RegistryRoot root, const std::string& path) {
  const auto segments = Segments(path);
  const auto it = keys_.find(KeyId(root, segments, segments.size()));
  return it == keys_.end() ? nullptr : &it->second;
}

const FakeRegistry::Key* FakeRegistry::Find(RegistryRoot root, const std::string& path) const {
  return const_cast<FakeRegistry*>(this)->Find(root, path);
}

FakeRegistry::Key& FakeRegistry::Create(RegistryRoot root, const std::string& path) {
  const auto segments = Segments(path);
  Key* key = &keys_[KeyId(root, segments, 0)];
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string id = KeyId(root, segments, i + 1);
    if (keys_.find(id) == keys_.end()) key->children.push_back(segments[i]);
    key = &keys_[id];
  }
  return *key;
}

void FakeRegistry::CreateKey(RegistryRoot root, const std::string& path) { Create(root, path); }

void FakeRegistry::SetString(RegistryRoot root, const std::string& path, const std::string& name,
                             const std::string& value) {
  Create(root, path).values[Lower(name)] = {true, value};
}

void FakeRegistry::SetDword(RegistryRoot root, const std::string& path, const std::string& name,
                            std::uint32_t value) {
  Create(root, path).values[Lower(name)] = {false, std::to_string(value)};
}

void FakeRegistry::DenyOpen(RegistryRoot root, const std::string& path, bool writingOnly) {
  Key& key = Create(root, path);
  key.denyWrite = true;
  if (!writingOnly) key.denyRead = true;
}

std::optional<std::string> FakeRegistry::StoredString(RegistryRoot root, const std::string& path,
                                                      const std::string& name) const {
  const Key* key = Find(root, path);
  if (!key) return std::nullopt;
  const auto it = key->values.find(Lower(name));
  if (it == key->values.end() || !it->second.isString) return std::nullopt;
  return it->second.data;
}

bool FakeRegistry::CanOpen(RegistryRoot root, const std::string& path, bool forWriting) {
  const Key* key = Find(root, path);
  return key && !key->denyRead && !(forWriting && key->denyWrite);
}

std::optional<std::vector<std::string>> FakeRegistry::SubkeyNames(RegistryRoot root, const std::string& path) {
  if (!CanOpen(root, path, false)) return std::nullopt;
  return Find(root, path)->children;
}

bool FakeRegistry::HasValue(RegistryRoot root, const std::string& path, const std::string& name) {
  if (!CanOpen(root, path, false)) return false;
  return Find(root, path)->values.count(Lower(name)) != 0;
}

std::optional<std::string> FakeRegistry::ReadString(RegistryRoot root, const std::string& path,
                                                    const std::string& name, std::size_t maxBytes) {
  if (!CanOpen(root, path, false)) return std::nullopt;
  const auto value = StoredString(root, path, name);
  if (!value || value->size() + 1 > maxBytes) return std::nullopt;
  return value;
}

bool FakeRegistry::WriteString(RegistryRoot root, const std::string& path, const std::string& name,
                               const std::string& value) {
  if (!CanOpen(root, path, true)) return false;
  Find(root, path)->values[Lower(name)] = {true, value};
  ++writes_;
  return true;
}

}  // namespace hostnet
