#include "Features/Storage/StorageTabs.h"

namespace quillmere {

QWidget* makeLargeFilesTab(const StorageTabContext&, QWidget* parent) { return emptyTabCard(StorageTab::files, parent); }

QWidget* makeFolderTab(const StorageTabContext&, const StoragePagePresenter::FolderTabInputs& inputs, QWidget* parent) {
    return emptyTabCard(inputs.title == "Downloads" ? StorageTab::downloads : StorageTab::documents, parent);
}

} // namespace quillmere
