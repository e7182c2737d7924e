/*
 * Picks the maker for a tab and passes the page's context through; the two folder tabs share one
 * maker and differ only in the inputs built here from the store's user folders.
 */
#include "Features/Storage/StorageTabs.h"

#include <QVBoxLayout>

#include "App/Storage/StorageModel.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"

namespace quillmere {

QWidget* makeStorageTab(StorageTab tab, const StorageTabContext& context, QWidget* parent) {
    switch (tab) {
    case StorageTab::overview: return makeOverviewTab(context, parent);
    case StorageTab::cleanup: return makeCleanupTab(context, parent);
    case StorageTab::files: return makeLargeFilesTab(context, parent);
    case StorageTab::downloads:
        // The inputs are a temporary that ends with this statement, so a folder tab must copy what
        // it keeps.
        return makeFolderTab(context, StoragePagePresenter::downloads(context.store.userDirs()), parent);
    case StorageTab::documents:
        return makeFolderTab(context, StoragePagePresenter::documents(context.store.userDirs()), parent);
    case StorageTab::explorer: return makeExplorerTab(context, parent);
    }
    // Reached only by a value outside the cases above; the caller still gets a widget.
    return emptyTabCard(tab, parent);
}

QWidget* emptyTabCard(StorageTab tab, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Card(qs(toString(tab)), std::nullopt, nullptr, true, holder));
    // Takes up the spare height, so the card stays at the top.
    column->addStretch(1);
    return holder;
}

} // namespace quillmere

#include "moc_StorageTabs.cpp"
