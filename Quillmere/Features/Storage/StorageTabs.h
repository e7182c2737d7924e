#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "App/Storage/StorageTypes.h"
#include "Features/Storage/FilesMode.h"
#include "Features/Storage/StoragePagePresenter.h"

class QWidget;

namespace quillmere {

class StorageModel;

// The page's FilesMode, shared with the Large Files tab both ways: the tab reads it when made,
// may set it, and hears when the page's go() changes it.
class FilesModeBinding : public QObject {
    Q_OBJECT
public:
    explicit FilesModeBinding(QObject* parent = nullptr) : QObject(parent) {}

    FilesMode mode() const { return mode_; }
    void setMode(FilesMode mode) {
        if (mode == mode_) return;
        mode_ = mode;
        emit changed(mode);
    }

signals:
    void changed(FilesMode mode);

private:
    FilesMode mode_ = FilesMode::largest;
};

// What every storage tab is made with. The page makes the selected tab's widget when the tab is
// selected and deletes it when another is, so a tab's own view state (filters, selections,
// expanded sections) starts afresh each time; what must survive lives in StorageModel. The
// references outlive the tab widget (the page owns them).
struct StorageTabContext {
    StorageModel& store;
    FilesModeBinding& filesMode;
    // The page's navigation: switch tab, and with a mode also set the Large Files list.
    std::function<void(StorageTab, std::optional<FilesMode>)> go;
    // Opens a folder in the explorer tab, its breadcrumb starting at home.
    std::function<void(const std::string& path)> explore;
};

// One maker per tab; each returns a new widget parented to `parent`, which the page stretches
// over the room below the tab strip (a tab scrolls by itself where it needs to). A tab that is
// not built yet returns emptyTabCard(). The makers live beside their tabs:
//   overview            Overview/OverviewTab.cpp
//   cleanup             TabHosts/CleanupTabHost.cpp   (replace the body with the real tab)
//   files               TabHosts/FileTabsHost.cpp
//   downloads/documents TabHosts/FileTabsHost.cpp     (`inputs`: title, symbol, path, blurb)
//   explorer            TabHosts/ExplorerTabHost.cpp
// A host file may also be deleted and its maker defined next to the tab (sources are globbed).
QWidget* makeOverviewTab(const StorageTabContext& context, QWidget* parent);
QWidget* makeCleanupTab(const StorageTabContext& context, QWidget* parent);
QWidget* makeLargeFilesTab(const StorageTabContext& context, QWidget* parent);
QWidget* makeFolderTab(const StorageTabContext& context, const StoragePagePresenter::FolderTabInputs& inputs,
                       QWidget* parent);
QWidget* makeExplorerTab(const StorageTabContext& context, QWidget* parent);

// The selected tab's widget, by the makers above; downloads and documents get their inputs from
// the store's XDG user folders.
QWidget* makeStorageTab(StorageTab tab, const StorageTabContext& context, QWidget* parent);

// The stand-in for a tab not built yet: an empty card titled with the tab's label.
QWidget* emptyTabCard(StorageTab tab, QWidget* parent);

} // namespace quillmere
