#pragma once
// A working copy of an instance for its dialog: the same fields and schemes, so an
// edit that is cancelled or cannot be saved leaves the collection's object alone.
#include <memory>

#include "serverconf/Instance.h"

namespace scr {

std::unique_ptr<TInstance> CopyInstance(const TInstance& instance);

}  // namespace scr
