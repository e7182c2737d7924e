#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "App/Storage/StorageTypes.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Storage/FilesMode.h"
#include "Features/Storage/StorageTabs.h"

class QVBoxLayout;

namespace quillmere {

class AppModel;
class OutcomeBanner;
class ScanControls;
class StorageModel;
class StorageTabStrip;

// The entry to every storage screen: the scan controls in the header, the tab strip (cleanup
// badge), the banners (one per line of the model's outcomes: each removal or emptying under way,
// and the last outcome) and the selected tab. It owns no data: the
// tabs get the application's StorageModel, the page's FilesMode and its go() and explore()
// (StorageTabs.h says how a tab is made). The tab's widget lives only while its tab is selected.
// Each time the page shows it asks the model for capacity, trend and the cleanup scans.
class StoragePage : public PageScaffold {
    Q_OBJECT
public:
    explicit StoragePage(AppModel& model, QWidget* parent = nullptr);

    // Switches to `tab`; a mode also sets the Large Files list, whichever tab is shown.
    void go(StorageTab tab, std::optional<FilesMode> mode = std::nullopt);
    // Opens `path` in the explorer, its breadcrumb starting at home.
    void explore(const std::string& path);

    StorageTab tab() const { return tab_; }
    FilesMode filesMode() const { return filesMode_->mode(); }
    FilesModeBinding& filesModeBinding() const { return *filesMode_; }
    QWidget* tabWidget() const { return tabWidget_; }
    StorageTabStrip* tabStrip() const { return strip_; }
    // The banners in the order of their lines; the last one, or none.
    const std::vector<OutcomeBanner*>& banners() const { return banners_; }
    OutcomeBanner* banner() const { return banners_.empty() ? nullptr : banners_.back(); }
    ScanControls* scanControls() const { return controls_; }

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    void select(StorageTab tab);
    void keepScreenOrder();
    // One banner per line, each updated in place while its line lasts.
    void showOutcomes(const std::vector<OutcomeLine>& lines);

    StorageModel& store_;
    FilesModeBinding* filesMode_ = nullptr;
    StorageTabContext context_;
    StorageTab tab_ = StorageTab::overview;
    ScanControls* controls_ = nullptr;
    StorageTabStrip* strip_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::vector<OutcomeBanner*> banners_;
    std::vector<uint64_t> bannerLines_; // the line each banner shows
    QPointer<OutcomeBanner> changed_;   // the banner whose line changed last, for the focus
    QWidget* tabWidget_ = nullptr;
};

} // namespace quillmere
