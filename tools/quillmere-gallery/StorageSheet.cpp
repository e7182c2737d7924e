/*
 * Builds a sample page of the storage components, mixing real figures with made-up states. The
 * first call scans the home folder and reads the disk's capacity; later calls build new widgets
 * from that same result. Small builders turn it into cards for the disk, the home listing and the
 * largest files, while the scan controls and the outcome banners get hand-written input.
 * storageSheet() arranges the cards in two columns under a tab strip and a row of banners, then
 * puts the whole in a scroll area. The removal reports are plain values filled in here, so
 * building the page removes nothing.
 */
#include "StorageSheet.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "DesignSystem/Card.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/PageScaffold.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/CapacityBar.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/FileRowModel.h"
#include "Features/Storage/Components/KindChip.h"
#include "Features/Storage/Components/Legend.h"
#include "Features/Storage/Components/OutcomeBanner.h"
#include "Features/Storage/Components/SafetyBadge.h"
#include "Features/Storage/Components/ScanControls.h"
#include "Features/Storage/Components/ScanPrompt.h"
#include "Features/Storage/Components/SelectionBar.h"
#include "Features/Storage/Components/StorageFormat.h"
#include "Features/Storage/Components/StorageTabStrip.h"
#include "App/Storage/StorageTexts.h"
#include "Platform/Linux/Env.h"
#include "Storage/StorageScanner.h"
#include "Utilities/Formatters.h"

#include <fmt/format.h>

namespace quillmere::gallery {

namespace {

// What the sheet shows, read from the home folder once.
struct Home {
    // The root of the scan, and also the key under which homeListingCard looks up the listing, so
    // both must use this same string.
    std::string path = Env::current().home;
    ScanResult scan;
    // When empty, the disk card falls back to a fixed title, shows no total, and draws the kinds
    // without the system and free segments.
    std::optional<DiskCapacity> capacity;

    Home() {
        StorageScanner::Options options;
        options.home = path;
        options.largeThreshold = 1'000'000; // a small tree: list more than its few huge files
        scan = StorageScanner::scan(path, options);
        capacity = DiskCapacity::read(path);
    }

    uint64_t kindBytes(StorageKind kind) const {
        // A kind the scan did not meet has no entry and counts as 0; find() also works on the
        // const map, where operator[] would not.
        const auto it = scan.kinds.find(kind);
        return it == scan.kinds.end() ? 0 : it->second.bytes;
    }

    // The disk as the overview draws it: the kinds found at home, the rest in use, what is free.
    std::vector<CapacitySegment> diskSegments() const {
        std::vector<CapacitySegment> segments;
        uint64_t analysed = 0;
        // The order here is the order of the segments. StorageKind::system is left out: anything
        // counted under it falls into the remainder worked out below.
        for (StorageKind kind : {StorageKind::applications, StorageKind::developer, StorageKind::documents,
                                 StorageKind::images, StorageKind::video, StorageKind::audio, StorageKind::archives,
                                 StorageKind::installers, StorageKind::other, StorageKind::appData, StorageKind::caches,
                                 StorageKind::trash}) {
            const uint64_t bytes = kindBytes(kind);
            // An empty kind gets no segment, and so no line in the legend either.
            if (bytes == 0) continue;
            analysed += bytes;
            segments.push_back({.id = std::string(toString(kind)), .label = std::string(name(kind)), .bytes = bytes,
                                .color = swatch(kind)});
        }
        // Without a capacity neither the remainder nor the free space can be worked out, so the
        // kinds stand alone.
        if (!capacity) return segments;
        const uint64_t used = capacity->used();
        // What is in use beyond the kinds found: with 100 GB used and 60 GB analysed, 40 GB. The
        // sizes are unsigned, so when the kinds add up to more than the disk reports as used, the
        // result is held at 0 instead of wrapping round to a huge number.
        segments.push_back({.id = "system", .label = "System & Other Volumes", .bytes = used > analysed ? used - analysed : 0,
                            .color = Swatch::grey(0.38),
                            .detail = "Linux itself, system libraries, other users and anything outside your home folder."});
        // diskCard finds this segment by its id to keep it out of the legend, so the two strings
        // must stay equal.
        segments.push_back({.id = "free", .label = "Available", .bytes = capacity->availableNow, .color = Swatch::primary(0.1)});
        return segments;
    }
};

// The parent may be null: two cards below pass such a label straight to the Card constructor,
// before there is a card to be its parent.
QWidget* caption(const QString& text, QWidget* parent) {
    auto* label = new Label(text, Theme::font(TextStyle::caption), Foreground::secondary, parent);
    label->setSingleLine(true);
    return label;
}

// The row shows the containing folder as its subtitle, since the largest files come from all over
// the home folder and a name alone would not place them.
FileRowData fileRow(const FileEntry& file, const std::string& dateLabel) {
    return {.path = file.path, .name = file.name, .bytes = file.bytes, .kind = file.kind, .date = file.lastUsed(),
            .dateLabel = dateLabel, .isDirectory = file.isDirectory,
            .subtitle = StorageFormat::abbreviated(StoragePath::parent(file.path))};
}

Card* scanControlsCard(QWidget* parent) {
    namespace P = ScanControlsPresenter;
    auto* card = new Card(QStringLiteral("Scan controls"), "waveform.path.ecg", nullptr, false, parent);
    // Read once for all three views, so the third one's scan date lies exactly 3 * 3600 before the
    // time it is compared with.
    const Date now = Clock::now();
    // Three states side by side: idle with no earlier scan, running with no progress yet, and idle
    // with an earlier scan. The running state with progress is shown in the page header by
    // storageSheet().
    const P::View views[] = {P::present(false, std::nullopt, std::nullopt, now, &ScanControls::grouped),
                             P::present(true, std::nullopt, std::nullopt, now, &ScanControls::grouped),
                             P::present(false, std::nullopt, now - 3 * 3600, now, &ScanControls::grouped)};
    for (const auto& view : views) {
        auto* row = new QHBoxLayout();
        auto* controls = new ScanControls(card);
        controls->setView(view);
        // The stretch in front takes up the spare width and pushes the controls to the right edge.
        row->addStretch(1);
        row->addWidget(controls);
        card->addContent(row);
    }
    return card;
}

// The row's chips show the palette kinds; here the three fixed greys and mint, and each safety.
Card* kindsCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Kinds and safety"), "square.grid.2x2", nullptr, false, parent);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Counts the columns: the four chips take 0 to 3 in the first row, and the badges below span
    // two columns each.
    int i = 0;
    for (StorageKind kind : {StorageKind::appData, StorageKind::trash, StorageKind::system, StorageKind::other})
        grid->addWidget(new KindChip(kind, card), 0, i++, Qt::AlignLeft);
    grid->addWidget(new SafetyBadge(Safety::safe, card), 1, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(new SafetyBadge(Safety::caution, card), 1, 2, 1, 2, Qt::AlignLeft);
    grid->addWidget(new SafetyBadge(Safety::unsafe, card), 2, 0, 1, 2, Qt::AlignLeft);
    // Column 4 holds nothing and takes all the spare width, which keeps the chips and badges
    // together on the left.
    grid->setColumnStretch(4, 1);
    card->addContent(grid);
    return card;
}

Card* diskCard(const Home& home, QWidget* parent) {
    const QString title = home.capacity ? qs(home.capacity->name) : QStringLiteral("Startup Disk");
    const QString total = home.capacity ? qs(Formatters::storage(home.capacity->total)) : QString();
    auto* card = new Card(title, "internaldrive", caption(total, nullptr), true, parent);
    auto segments = home.diskSegments();
    card->addContent(new CapacityBar(segments, 22, card));
    // Comes after the bar is built, because the bar is given the free space and the legend is not.
    // Without a capacity there is no such segment and nothing is erased.
    std::erase_if(segments, [](const CapacitySegment& s) { return s.id == "free"; });
    auto* legend = new Legend(card);
    legend->setItems(segments, home.capacity ? std::optional(home.capacity->total) : std::nullopt);
    card->addContent(legend);
    // Hatching marks space the system reclaims by itself; Linux reports none, so a sample.
    auto* sample = new QHBoxLayout();
    sample->setSpacing(10);
    // The added 1 keeps both segments above zero: with no caches and an empty trash the bar gets 1
    // and 1 instead of 0 and 0, so there is still something to draw.
    auto* hatched = new CapacityBar({{.id = "caches", .label = "Caches", .bytes = home.kindBytes(StorageKind::caches) + 1,
                                      .color = Swatch::of(Hue::gray), .hatched = true},
                                     {.id = "trash", .label = "Trash", .bytes = home.kindBytes(StorageKind::trash) + 1,
                                      .color = swatch(StorageKind::trash)}},
                                    10, card);
    // The bar keeps this width, and the caption beside it, added with stretch 1, gets the rest of
    // the row.
    hatched->setFixedWidth(160);
    sample->addWidget(hatched, 0, Qt::AlignVCenter);
    sample->addWidget(caption(QStringLiteral("A hatched segment (caches here): space the system would reclaim itself"), card), 1);
    card->addContent(sample);
    return card;
}

Card* homeListingCard(const Home& home, QWidget* parent) {
    auto* card = new Card(QStringLiteral("Home folder"), "house", caption(qs(StorageFormat::abbreviated(home.path)), nullptr), false, parent);
    auto* list = new FileRowList(card);
    std::vector<FileRowItem> items;
    uint64_t largest = 0;
    // When the scan holds no listing for the home folder, the card is still built, with an empty
    // list and a maximum of 0.
    if (auto it = home.scan.listings.find(home.path); it != home.scan.listings.end()) {
        for (const FolderEntry& e : it->second) {
            // Taken over all entries before the rows are handed over, since the model gets the
            // maximum as one number for the whole list.
            largest = std::max(largest, e.bytes);
            // Folders without a date line, files with one; folders open, files can be removed.
            FileRowData row{.path = e.path, .name = e.name, .bytes = e.bytes, .kind = e.kind,
                            .isDirectory = e.isDirectory, .isPackage = e.isPackage};
            if (e.isDirectory) row.subtitle = fmt::format("{} files", e.fileCount);
            else {
                row.date = e.modified;
                row.dateLabel = "Modified";
            }
            // Removal is offered for plain files alone: a folder is ruled out by isDirectory, and
            // an entry that stands for a remainder is ruled out too, even though it is not a
            // folder.
            items.push_back({.row = std::move(row), .opens = e.isBrowsable(), .removes = !e.isDirectory && !e.isRemainder});
        }
    }
    list->model()->setShowKind(false);
    list->model()->setMaxBytes(largest);
    list->model()->setItems(std::move(items));
    card->addContent(list, 1);
    card->setContentFillsHeight();
    return card;
}

Card* largestCard(const Home& home, QWidget* parent) {
    auto* card = new Card(QStringLiteral("Largest files"), "doc.badge.ellipsis", nullptr, false, parent);
    auto* list = new FileRowList(card);
    std::vector<FileRowItem> items;
    uint64_t largest = 0, selectedBytes = 0;
    int64_t selected = 0;
    for (const FileEntry& file : home.scan.largest) {
        largest = std::max(largest, file.bytes);
        // The size before the push is the index of this row, so the second and third rows are
        // selected. For files of 9, 5 and 4 MB that gives a count of 2 and 9 MB; with a single
        // file nothing is selected.
        const bool on = items.size() == 1 || items.size() == 2;
        if (on) {
            ++selected;
            selectedBytes += file.bytes;
        }
        items.push_back({.row = fileRow(file, "Last opened"), .selected = on, .toggles = true, .removes = true});
    }
    list->model()->setMaxBytes(largest);
    list->model()->setItems(std::move(items));
    card->addContent(list, 1);
    card->setContentFillsHeight();
    // The bar is not added to the card's content, so the list is given a bottom inset of the bar's
    // height to keep its last rows clear of it.
    auto* bar = new SelectionBar(QStringLiteral("Move to Trash…"), card);
    bar->setSelection(selected, selectedBytes);
    // Follows the same count as the rows: with fewer than two files nothing is selected and the
    // bar is not present.
    bar->setPresent(selected > 0, false);
    list->setBottomInset(bar->reservedHeight());
    return card;
}

} // namespace

QWidget* storageSheet() {
    // Being local, it is filled on the first call and not at program start, so that call waits for
    // the scan. Files changed afterwards do not show until the program runs again.
    static const Home home; // scanned once, also when the sheet is built in both schemes
    auto* page = new PageScaffold(nullptr, {}, {QStringLiteral("Storage"), "internaldrive", Hue::orange},
                                  {.fitsWindow = true});
    page->setHasFirstSample(true);
    auto* header = new ScanControls(page);
    // Fixed progress figures, so the header looks the same whatever the home folder holds.
    header->setView(ScanControlsPresenter::present(true, ScanProgress{.files = 12'480, .bytes = 1'734'000'000},
                                                   std::nullopt, Clock::now(), &ScanControls::grouped));
    page->setAccessory(header);

    auto* content = new QWidget(page);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(10);
    auto* strip = new StorageTabStrip(content);
    // The badge on the cleanup tab is the sum of caches and trash, both from the real scan.
    const uint64_t cleanable = home.kindBytes(StorageKind::caches) + home.kindBytes(StorageKind::trash);
    strip->setBadges({{StorageTab::cleanup, Formatters::storage(cleanable)}});
    column->addWidget(strip);

    auto* banners = new QHBoxLayout();
    banners->setSpacing(12);
    // A real size to fill the banners with: that of the first entry in the list of largest files,
    // or 0 when the scan listed none, as front() must not be called on an empty list.
    const uint64_t trashed = home.scan.largest.empty() ? 0 : home.scan.largest.front().bytes;
    banners->addWidget(new OutcomeBanner(StorageTexts::removalOutcome({.removed = {"x"}, .trashed = trashed}, home.path), content), 1);
    // One very long reason beside a very short one, so the banner is seen with both in a single
    // report. The paths are examples and need not exist.
    RemovalReport failed{.failures = {{.path = home.path + "/Documents/Taxes/2022/return.pdf",
                                       .reason = "Quillmere doesn't remove items in a protected folder, and this one "
                                                 "is inside your Documents folder's tax records that other apps keep "
                                                 "open while they sync with a server you may not know about, so it "
                                                 "stays where it is until you move it yourself"},
                                      {.path = home.path + "/Documents/Reports", .reason = "Permission denied"}}};
    banners->addWidget(new OutcomeBanner(StorageTexts::removalOutcome(failed, home.path), content), 1);
    // A delete that kept what was mounted inside, and an Empty Trash a volume didn't answer.
    RemovalReport kept{.freed = trashed,
                       .failures = {{.path = home.path + "/proj/build",
                                     .reason = "Another volume is mounted inside it",
                                     .partly = true,
                                     .freed = trashed}},
                       .mounts = {{.path = home.path + "/proj/build/inner", .folder = true}}};
    banners->addWidget(new OutcomeBanner(StorageTexts::removalOutcome(kept, home.path), content), 1);
    banners->addWidget(new OutcomeBanner(StorageTexts::emptyTrashOutcome({.freed = trashed, .unreached = {home.path + "/mnt/box"}}, home.path), content), 1);
    column->addLayout(banners);

    auto* columns = new QHBoxLayout();
    columns->setSpacing(16);
    auto* left = new QVBoxLayout();
    left->setSpacing(12);
    left->addWidget(scanControlsCard(content));
    left->addWidget(kindsCard(content));
    auto* promptCard = new Card(std::nullopt, std::nullopt, nullptr, false, content);
    auto* prompt = new ScanPrompt("arrow.down.circle", QStringLiteral("Scan Downloads"),
                                  QStringLiteral("Everything you've downloaded. Installers and archives are usually "
                                                 "safe to clear once installed or unpacked."),
                                  QStringLiteral("Scan Downloads"), EmptyState::Ground::card, promptCard);
    promptCard->addContent(prompt);
    // The cards above keep their own height and this one takes what is left of the column.
    left->addWidget(promptCard, 1);
    auto* leftBox = new QWidget(content);
    // The cards were created with content as their parent; setLayout moves them into this box, so
    // its fixed width applies to them.
    leftBox->setLayout(left);
    leftBox->setFixedWidth(310);
    // Clears the margins a layout on a widget gets from the style, which would push these cards
    // out of line with the right column.
    left->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(leftBox);

    auto* right = new QVBoxLayout();
    right->setSpacing(12);
    right->addWidget(diskCard(home, content));
    auto* lists = new QHBoxLayout();
    lists->setSpacing(16);
    // The two lists share the width 2 to 3, with the larger part going to the largest files.
    lists->addWidget(homeListingCard(home, content), 2);
    lists->addWidget(largestCard(home, content), 3);
    right->addLayout(lists, 1);
    columns->addLayout(right, 1);
    column->addLayout(columns, 1);
    // Everything fits 1240 × 800; a smaller window scrolls.
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow with the viewport, so the stretch factors above take effect; below its
    // minimum size the area scrolls.
    scroll->setWidgetResizable(true);
    // The scroll area takes over ownership of content, which until here was a child of the page.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    MinimalScroller::apply(scroll);
    // Has to follow setWidget(), which turns this property on; set earlier, it would be undone and
    // the content would paint its own background over the page's.
    content->setAutoFillBackground(false);
    page->setContent(scroll);
    return page;
}

} // namespace quillmere::gallery
