#pragma once

#include <functional>
#include <string>
#include <vector>

#include "DesignSystem/Card.h"
#include "Features/Overview/OverviewPresenter.h"

namespace quillmere {

class AppShareRow;
class Label;
class SurfaceButton;

// The overview's "Top applications" card: as many applications by memory as fit its height, in
// columns of at least 300 px, each opening the application on the applications page.
class TopApplications : public Card {
    Q_OBJECT
public:
    // `source` gives the applications for a number that fit.
    using Source = std::function<OverviewPresenter::Apps(size_t limit)>;

    explicit TopApplications(Source source, QWidget* parent = nullptr);

    // Asks the source again, for as many as fit now.
    void refresh();
    const OverviewPresenter::Apps& shown() const { return apps_; }
    const OverviewPresenter::AppGrid& grid() const { return grid_; }
    // The cells in use, in order; their rectangles within the card.
    std::vector<QRect> cellRects() const;
    SurfaceButton* cell(size_t index) const { return index < cells_.size() ? cells_[index].button : nullptr; }
    bool isCollecting() const;

signals:
    void appChosen(const std::string& key);
    void viewAllChosen();

private:
    class Area;
    struct Cell {
        SurfaceButton* button = nullptr;
        AppShareRow* row = nullptr;
        std::string key;
    };
    void layoutCells();

    Source source_;
    Area* area_ = nullptr;
    Label* collecting_ = nullptr;
    std::vector<Cell> cells_;
    OverviewPresenter::Apps apps_;
    OverviewPresenter::AppGrid grid_;
};

} // namespace quillmere
