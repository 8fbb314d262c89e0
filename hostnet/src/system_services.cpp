#include "hostnet/system_services.h"

#include <sys/stat.h>

namespace hostnet {

bool LocalFileProbe::FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace hostnet
