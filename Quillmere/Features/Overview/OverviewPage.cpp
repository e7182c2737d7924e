/*
 * Lays out the overview page: metric tiles in rows, the top applications below them and the device
 * footer at the bottom. Each refresh reads the model's snapshot, syncs the tiles with the
 * presenter's list, feeds them their live series and updates the two lower cards. Geometry is set
 * by hand in relayout, which runs when the content area is resized or the set of tiles is rebuilt.
 * Clicks on the cards end in the model's navigation.
 */
#include "Features/Overview/OverviewPage.h"

#include <cmath>

#include <QHBoxLayout>
#include <QResizeEvent>

#include "App/AppModel.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/Text.h"
#include "Features/Overview/DeviceFooter.h"
#include "Features/Overview/InsightsBell.h"
#include "Features/Overview/MachineFacts.h"
#include "Features/Overview/StatusPill.h"
#include "Features/Overview/TopApplications.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

namespace {

// Read once: the distribution and the chassis do not change while the program runs.
const OverviewPresenter::Machine& machine() {
    // Initialised on the first call; later pages share the same value.
    static const OverviewPresenter::Machine facts = MachineFacts::read();
    return facts;
}

MetricTile::Data tileData(const OverviewPresenter::Tile& t) {
    return {.title = qs(t.title), .symbol = t.symbol, .value = qs(t.value),
            .caption = t.caption ? std::optional<QString>(qs(*t.caption)) : std::nullopt,
            .detail = t.detail ? std::optional<QString>(qs(*t.detail)) : std::nullopt, .hue = t.hue,
            .maxValue = t.maxValue, .progress = t.progress,
            .hint = qs(OverviewPresenter::tileHint(t.title)), .absent = t.absent};
}

// Rounds to the nearest pixel; relayout passes edges through it, not widths.
int px(double v) { return static_cast<int>(std::lround(v)); }

} // namespace

// The area under the header; its size drives the tile grid's arithmetic.
class OverviewPage::Content : public QWidget {
public:
    explicit Content(OverviewPage* page) : QWidget(page), page_(page) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Child positions depend on this widget's size, and no Qt layout manages them.
        page_->relayout();
    }

private:
    OverviewPage* page_;
};

// The tile callbacks use content_ and layout_ through this when tiles_ syncs, not while the
// initialiser list runs, so content_ may be created later in the body. Tiles are matched by title,
// so titles must be unique and stable for a tile to be updated in place.
OverviewPage::OverviewPage(AppModel& model, double gap, double footerHeight, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::overview), pageHeader(Page::overview),
                   {.subtitle = qs(model.statusSummary()), .gridMinimum = 400, .fitsWindow = true}, parent),
      model_(model), gap_(gap), footerHeight_(footerHeight), machine_(machine()),
      tiles_({.key = [](const OverviewPresenter::Tile& t) { return t.title; },
              .make =
                  [this](const OverviewPresenter::Tile& t) {
                      auto* tile = new MetricTile(tileData(t), layout_.compact, content_);
                      // The page is captured by value when the tile is made; an update changes the
                      // tile's data but not this target.
                      connect(tile, &SurfaceButton::clicked, this, [this, page = t.page] { model_.navigation().setSelectedPage(page); });
                      // Qt keeps a child added to an already visible parent hidden until it is
                      // shown.
                      tile->show();
                      return tile;
                  },
              .update = [](MetricTile& tile, const OverviewPresenter::Tile& t) { tile.setData(tileData(t)); },
              .remove = {}}) {
    auto* accessory = new QWidget(this);
    auto* row = new QHBoxLayout(accessory);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    bell_ = new InsightsBell(model_, accessory);
    pill_ = new StatusPill(model_, accessory);
    row->addWidget(bell_, 0, Qt::AlignVCenter);
    row->addWidget(pill_, 0, Qt::AlignVCenter);
    setAccessory(accessory);

    // The applications card and the footer are created before setContent below, because a resize
    // of this widget runs relayout, which uses both without a null check.
    content_ = new Content(this);
    apps_ = new TopApplications([this](size_t limit) { return OverviewPresenter::apps(model_.snapshot(), limit); },
                                content_);
    connect(apps_, &TopApplications::viewAllChosen, this, [this] { model_.navigation().setSelectedPage(Page::applications); });
    connect(apps_, &TopApplications::appChosen, this,
            [this](const std::string& key) { model_.navigation().openApplication(key); });
    footer_ = new DeviceFooter(content_);
    connect(footer_, &DeviceFooter::pageChosen, this, [this](Page page) { model_.navigation().setSelectedPage(page); });
    setContent(content_);

    refreshOn(&model_, &AppModel::snapshotApplied);
    // The subtitle follows health changes on its own, without waiting for a snapshot.
    connect(&model_, &AppModel::healthChanged, this, [this] { setSubtitle(qs(model_.statusSummary())); });
}

void OverviewPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    const SystemSnapshot& s = model_.snapshot();
    const auto tiles = OverviewPresenter::tiles(s);
    // New widgets have no geometry or place in the Tab order yet; when tiles are only updated,
    // both still hold.
    if (tiles_.sync(tiles) == decltype(tiles_)::Change::rebuilt) {
        relayout();
        // Built after the cards beneath them: Tab still reads the header, the tiles, the top
        // applications, then the quick actions.
        std::vector<QWidget*> order{bell_->parentWidget()};
        order.insert(order.end(), tiles_.widgets().begin(), tiles_.widgets().end());
        order.insert(order.end(), {apps_, footer_});
        FocusOrder::chain(order);
    }
    std::vector<double> values;
    for (size_t i = 0; i < tiles.size(); ++i) {
        // The buffer is reused between tiles. A series name that matches no live key leaves it
        // empty, so that tile gets an empty series.
        values.clear();
        if (auto key = liveKeyFromString(tiles[i].series))
            for (const TimedValue& p : model_.live().points(*key)) values.push_back(p.value);
        // Pairs by index, which relies on the sync keeping the widgets in the order of the
        // presenter's tiles.
        tiles_.widgets()[i]->setSeries(values);
    }
    apps_->refresh();
    footer_->setFooter(OverviewPresenter::footer(s, machine_));
}

void OverviewPage::relayout() {
    const int w = content_->width(), h = content_->height();
    layout_ = OverviewPresenter::layout(w, h, static_cast<int>(tiles_.size()), gap_, footerHeight_);
    const auto& tiles = tiles_.widgets();
    const double t = layout_.tileHeight;
    size_t index = 0;
    double y = 0;
    for (int count : layout_.rowSizes) {
        // Each row shares the full width among its own tiles: at 1000 wide with a gap of 16, three
        // tiles get (1000 - 32) / 3 = 322.67 each.
        const double tileW = (w - gap_ * (count - 1)) / count;
        // The index runs on across rows, and its bound stops the loop if the rows hold more places
        // than there are tiles.
        for (int c = 0; c < count && index < tiles.size(); ++c, ++index) {
            MetricTile* tile = tiles[index];
            tile->setCompact(layout_.compact);
            const double x = c * (tileW + gap_);
            // Width is the difference of the rounded edges, so rounding errors don't add up. In
            // the example above the tiles span 0 to 323, 339 to 661 and 677 to 1000: both gaps
            // stay 16 and the last tile ends at the edge.
            tile->setGeometry(px(x), px(y), px(x + tileW) - px(x), px(y + t) - px(y));
        }
        y += t + gap_;
    }
    // Starts from the layout's grid height, as y already includes a gap after the last row.
    const double appsTop = layout_.gridHeight + gap_;
    apps_->setGeometry(0, px(appsTop), w, px(appsTop + layout_.appsHeight) - px(appsTop));
    const double footerTop = appsTop + layout_.appsHeight + gap_;
    // The footer keeps its given height, to within a pixel of rounding, while the tiles and the
    // applications card take theirs from the layout.
    footer_->setGeometry(0, px(footerTop), w, px(footerTop + footerHeight_) - px(footerTop));
}

} // namespace quillmere

#include "moc_OverviewPage.cpp"
