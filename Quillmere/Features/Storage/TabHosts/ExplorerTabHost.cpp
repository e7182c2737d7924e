#include "Features/Storage/Explorer/ExplorerTab.h"
#include "Features/Storage/StorageTabs.h"

namespace quillmere {

QWidget* makeExplorerTab(const StorageTabContext& context, QWidget* parent) { return new ExplorerTab(context.store, parent); }

} // namespace quillmere
