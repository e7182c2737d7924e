/*
 * Answers the explorer tab with the titled empty card, ignoring the context.
 */
#include "Features/Storage/StorageTabs.h"

namespace quillmere {

QWidget* makeExplorerTab(const StorageTabContext&, QWidget* parent) { return emptyTabCard(StorageTab::explorer, parent); }

} // namespace quillmere
