#pragma once

#include <QWidget>

#include "DesignSystem/SurfaceButton.h"
#include "Features/Overview/OverviewPresenter.h"

namespace quillmere {

class AnchoredPopup;
class AppModel;
class ColorDot;
class Label;

// The overview header's pill: the worst health status in a few words and a colour; a click opens
// the categories that need attention, each leading to its page.
class StatusPill : public SurfaceButton {
    Q_OBJECT
public:
    explicit StatusPill(AppModel& model, QWidget* parent = nullptr);

    const OverviewPresenter::Status& status() const { return status_; }
    bool isDetailOpen() const;
    AnchoredPopup* popup() const { return popup_; }
    void toggleDetail();

    // The popup's content for a detail; `choose` runs with a row's destination (none when the
    // row names no page) after the row is clicked.
    static QWidget* detailView(const OverviewPresenter::StatusDetail& detail, std::function<void(std::optional<Page>)> choose);

private:
    void refresh();
    void refreshDetail();
    void choose(std::optional<Page> page);

    AppModel& model_;
    OverviewPresenter::Status status_;
    OverviewPresenter::StatusDetail detail_;
    Label* title_ = nullptr;
    ColorDot* dot_ = nullptr;
    AnchoredPopup* popup_ = nullptr;
};

} // namespace quillmere
