#include "hostnet/timing.h"

#include <cmath>

namespace hostnet {

std::chrono::milliseconds Scaled(std::chrono::milliseconds nominal, double timingScale) {
  if (!(timingScale > 0.0)) timingScale = 1.0;
  const double ms = std::ceil(static_cast<double>(nominal.count()) * timingScale);
  return std::chrono::milliseconds{ms < 1.0 ? 1 : static_cast<long long>(ms)};
}

}  // namespace hostnet
