#pragma once
// The version and commit this program was built from.
namespace scr {

const char* BuildVersion();
// The short commit id, "unknown" outside a git checkout.
const char* BuildCommit();

}  // namespace scr
