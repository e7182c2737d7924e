#include "Features/Storage/StorageTabs.h"

namespace quillmere {

QWidget* makeOverviewTab(const StorageTabContext&, QWidget* parent) { return emptyTabCard(StorageTab::overview, parent); }

} // namespace quillmere
