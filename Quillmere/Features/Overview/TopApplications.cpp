/*
 * Fills a card with the applications that fit in its area. refresh() works out a grid from the
 * area's size, passes the grid's capacity to the source as the limit, stores the answer and
 * matches the cells to it one for one. layoutCells() then places those cells using the stored grid
 * and answer, so both must be up to date before it runs. A resize goes through refresh() only when
 * the grid changes. A click on a cell comes out as appChosen() with the key that cell holds at
 * that moment.
 */
#include "Features/Overview/TopApplications.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include "DesignSystem/AppIcon.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/SurfaceButton.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kCellSpacing = 12;

// "View All" with an arrow after it, as a link reads.
Button* viewAllLink() {
    auto* link = new Button(QStringLiteral("View All"), Button::Role::link);
    link->setControlSize(Button::Size::small);
    link->setFont(Theme::font(TextStyle::callout));
    link->setSymbol("arrow.right", true);
    // The constructor finds the button again by this name to connect it, and refresh() does so to
    // start the tab order.
    link->setObjectName(QStringLiteral("viewAll"));
    return link;
}

} // namespace

// The card's content area: its size decides how many applications show.
class TopApplications::Area : public QWidget {
public:
    explicit Area(TopApplications* owner) : QWidget(owner), owner_(owner) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumHeight(40);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Asking the source is needed only when a different grid results; within the same grid the
        // cells just stretch or shrink.
        if (OverviewPresenter::appGrid(width(), height()) != owner_->grid_) owner_->refresh();
        else owner_->layoutCells();
    }

private:
    TopApplications* owner_;
};

TopApplications::TopApplications(Source source, QWidget* parent)
    : Card(QStringLiteral("Top applications"), "square.grid.2x2", viewAllLink(), true, parent),
      source_(std::move(source)) {
    if (auto* link = findChild<Button*>(QStringLiteral("viewAll"))) connect(link, &Button::clicked, this, &TopApplications::viewAllChosen);
    area_ = new Area(this);
    // A child of the area, like the cells, so layoutCells() can place them all in the same
    // coordinates.
    collecting_ = new Label(QStringLiteral("Collecting\u2026"), Theme::font(TextStyle::body), Foreground::secondary, area_);
    collecting_->hide();
    addContent(area_, 1);
    setContentFillsHeight();
}

bool TopApplications::isCollecting() const { return apps_.collecting; }

void TopApplications::refresh() {
    grid_ = OverviewPresenter::appGrid(area_->width(), area_->height());
    // Without a source the card shows a default, empty answer.
    auto apps = source_ ? source_(grid_.capacity) : OverviewPresenter::Apps{};
    // Equal content can still come with a new grid, for instance when there are fewer applications
    // than places, so the cells are laid out even here.
    if (apps == apps_) {
        layoutCells();
        return;
    }
    apps_ = std::move(apps);
    // Cells are kept and refilled, so a tick only changes texts and bars.
    while (cells_.size() > apps_.cells.size()) {
        // Deferred, so a button still handling an event is not destroyed under it; its row is its
        // child and goes with it.
        cells_.back().button->deleteLater();
        cells_.pop_back();
    }
    for (size_t i = 0; i < apps_.cells.size(); ++i) {
        const auto& c = apps_.cells[i];
        const AppShareRow::Data data{.key = c.key, .name = qs(c.name), .value = qs(c.value), .fraction = c.fraction,
                                     .hue = Hues::memory, .detail = qs(c.detail)};
        // New cells are appended one at a time, so i never passes the size: with 3 cells and 5
        // applications, 0 to 2 are refilled and 3 and 4 are created.
        if (i == cells_.size()) {
            Cell cell;
            cell.button = SurfaceButton::washed(10, 0.05, area_);
            auto* line = new QHBoxLayout(cell.button);
            line->setContentsMargins(12, 0, 12, 0);
            cell.row = new AppShareRow(data, 32, cell.button);
            // Clicks on the row's texts and bar fall through to the button beneath.
            cell.row->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(cell.row, 1, Qt::AlignVCenter);
            // The index is captured, not the key, because a later refresh may refill this cell
            // with another application; the key is read when the click arrives.
            const size_t index = i;
            connect(cell.button, &SurfaceButton::clicked, this, [this, index] {
                if (index < cells_.size()) emit appChosen(cells_[index].key);
            });
            cell.button->show();
            // Next to the cell before it, not after whatever the page built since.
            QWidget* before = cells_.empty() ? static_cast<QWidget*>(findChild<Button*>(QStringLiteral("viewAll")))
                                             : cells_.back().button;
            if (before) setTabOrder(before, cell.button);
            cells_.push_back(cell);
        } else {
            cells_[i].row->setData(data);
        }
        cells_[i].key = c.key;
        Accessibility::setName(cells_[i].button, qs(c.name) + QStringLiteral(", ") + qs(c.value));
    }
    collecting_->setVisible(apps_.collecting);
    layoutCells();
}

void TopApplications::layoutCells() {
    const int w = area_->width(), h = area_->height();
    int top = 0;
    if (apps_.collecting) {
        collecting_->setGeometry(0, 0, w, collecting_->sizeHint().height());
        top = collecting_->sizeHint().height() + kCellSpacing;
    }
    // Keeps the divisions below valid if the grid has no columns.
    const int columns = std::max(grid_.columns, 1);
    const double rowH = OverviewPresenter::appRowHeight(grid_, h - top, cells_.size());
    const double cellW = (w - kCellSpacing * (columns - 1)) / static_cast<double>(columns);
    for (size_t i = 0; i < cells_.size(); ++i) {
        const int col = static_cast<int>(i % static_cast<size_t>(columns));
        const int row = static_cast<int>(i / static_cast<size_t>(columns));
        // Both edges are rounded, not the width, so rounding errors do not add up. At w = 1000
        // with 3 columns cellW is 325.33: the cells span 0 to 325, 337 to 663 and 675 to 1000,
        // with gaps of 12 and the last one flush with the edge.
        const int x = static_cast<int>(std::lround(col * (cellW + kCellSpacing)));
        const int right = static_cast<int>(std::lround(col * (cellW + kCellSpacing) + cellW));
        const int y = top + static_cast<int>(std::lround(row * (rowH + kCellSpacing)));
        cells_[i].button->setGeometry(x, y, right - x, static_cast<int>(std::lround(rowH)));
    }
}

std::vector<QRect> TopApplications::cellRects() const {
    std::vector<QRect> out;
    for (const auto& c : cells_) out.push_back(QRect(c.button->mapTo(this, QPoint(0, 0)), c.button->size()));
    return out;
}

} // namespace quillmere

#include "moc_TopApplications.cpp"
