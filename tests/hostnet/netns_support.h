// Network namespaces made and removed by the netns tests, and a way to run
// code inside one. Needs root; Create() says why it could not.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hostnet::testing {

// Runs `ip` with these arguments; true on exit status 0.
bool Ip(const std::vector<std::string>& arguments);

// Two namespaces joined by a veth pair: "a" has 10.99.0.1/24, "b" 10.99.0.2/24.
class NamespacePair {
 public:
  NamespacePair();
  ~NamespacePair();
  NamespacePair(const NamespacePair&) = delete;
  NamespacePair& operator=(const NamespacePair&) = delete;

  // Empty on success, else the reason to skip.
  std::string Create();
  const std::string& a() const { return a_; }
  const std::string& b() const { return b_; }
  const std::string& vethA() const { return vethA_; }
  const std::string& vethB() const { return vethB_; }

  // Runs `work` on a thread that has entered namespace `name`; false when it could not enter.
  static bool RunInside(const std::string& name, const std::function<void()>& work);

 private:
  std::string a_, b_, vethA_, vethB_;
  bool createdA_ = false, createdB_ = false;
};

}  // namespace hostnet::testing
