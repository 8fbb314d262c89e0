#include "hostnet/timing.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace hostnet {

std::chrono::milliseconds Scaled(std::chrono::milliseconds nominal, double timingScale) {
  if (!(timingScale > 0.0)) timingScale = 1.0;
  const double ms = std::ceil(static_cast<double>(nominal.count()) * timingScale);
  return std::chrono::milliseconds{ms < 1.0 ? 1 : static_cast<long long>(ms)};
}

double TimingScaleFromEnvironment() {
  const char* text = std::getenv("SKYVALE_TIMING_SCALE");
  if (!text || !*text) return 1.0;
  char* end = nullptr;
  const double scale = std::strtod(text, &end);
  if (*end != '\0' || !(scale > 0.0) || !std::isfinite(scale)) return 1.0;
  return scale;
}

}  // namespace hostnet
