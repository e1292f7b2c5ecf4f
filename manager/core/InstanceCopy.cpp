#include "manager/core/InstanceCopy.h"

namespace scr {

std::unique_ptr<TInstance> CopyInstance(const TInstance& instance) {
  auto copy = std::make_unique<TInstance>();
  // The stored text carries every stored field (values never hold '"'; the dialog
  // refuses them), the scheme text every scheme and table.
  copy->FromText(instance.ToText());
  copy->folder = instance.folder;
  copy->file = instance.file;
  copy->schemes.FromText(instance.schemes.ToText());
  copy->schemes.SetFilePath(instance.schemes.FilePath());
  return copy;
}

}  // namespace scr
