/*
 * Returns the version and commit strings the build defines as SCR_BUILD_VERSION and
 * SCR_BUILD_COMMIT.
 */
#include "service/BuildInfo.h"

namespace scr {

const char* BuildVersion() {
  return SCR_BUILD_VERSION;
}

const char* BuildCommit() {
  return SCR_BUILD_COMMIT;
}

}  // namespace scr
