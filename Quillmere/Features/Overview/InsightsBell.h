#pragma once

#include <QWidget>

#include "Features/Overview/OverviewPresenter.h"

class QLabel;

namespace quillmere {

class AnchoredPopup;
class AppModel;
class Label;
class SurfaceButton;

// The bell in the overview's header: how many insights there are, and a click lists them.
class InsightsBell : public QWidget {
    Q_OBJECT
public:
    explicit InsightsBell(AppModel& model, QWidget* parent = nullptr);

    const OverviewPresenter::Bell& bell() const { return bell_; }
    SurfaceButton* button() const { return button_; }
    QString badgeText() const;
    bool isListOpen() const;
    AnchoredPopup* popup() const { return popup_; }
    void toggleList();

    static QWidget* listView(const OverviewPresenter::Bell& bell);

private:
    void refresh();
    void placeBadge();

    AppModel& model_;
    OverviewPresenter::Bell bell_;
    SurfaceButton* button_ = nullptr;
    QLabel* symbol_ = nullptr;
    Label* badge_ = nullptr;
    AnchoredPopup* popup_ = nullptr;
};

} // namespace quillmere
