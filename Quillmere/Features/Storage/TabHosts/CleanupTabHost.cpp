#include "Features/Storage/Cleanup/CleanupTab.h"
#include "Features/Storage/StorageTabs.h"

namespace quillmere {

QWidget* makeCleanupTab(const StorageTabContext& context, QWidget* parent) { return new CleanupTab(context.store, parent); }

} // namespace quillmere
