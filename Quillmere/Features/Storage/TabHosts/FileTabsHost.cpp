#include "Features/Storage/StorageTabs.h"

#include "Features/Storage/Files/FolderTab.h"
#include "Features/Storage/Files/LargeFilesTab.h"

namespace quillmere {

QWidget* makeLargeFilesTab(const StorageTabContext& context, QWidget* parent) {
    auto* tab = new LargeFilesTab(context.store, context.filesMode.mode(), parent);
    FilesModeBinding* binding = &context.filesMode;
    // Both ways: the user's choice goes to the page, and the page's mode (also from go()) to the tab.
    QObject::connect(tab, &LargeFilesTab::modeChosen, binding, &FilesModeBinding::setMode);
    QObject::connect(binding, &FilesModeBinding::changed, tab, &LargeFilesTab::setMode);
    return tab;
}

QWidget* makeFolderTab(const StorageTabContext& context, const StoragePagePresenter::FolderTabInputs& inputs,
                       QWidget* parent) {
    return new FolderTab(context.store, inputs, context.explore, parent);
}

} // namespace quillmere
