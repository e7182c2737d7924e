/*
 * Answers the cleanup tab with the titled empty card, ignoring the context.
 */
#include "Features/Storage/StorageTabs.h"

namespace quillmere {

QWidget* makeCleanupTab(const StorageTabContext&, QWidget* parent) { return emptyTabCard(StorageTab::cleanup, parent); }

} // namespace quillmere
