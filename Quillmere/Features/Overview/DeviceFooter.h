#pragma once

#include <functional>

#include "App/Page.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/SurfaceButton.h"
#include "Features/Overview/OverviewPresenter.h"

class QBoxLayout;
class QLabel;

namespace quillmere {

class Label;

// A large button of the footer that opens a page.
class QuickActionButton : public SurfaceButton {
    Q_OBJECT
public:
    QuickActionButton(const OverviewPresenter::QuickAction& action, QWidget* parent = nullptr);
    Page page() const { return page_; }
    Label* title() const { return title_; }
    // The four share the width equally: they all ask for the same size.
    QSize sizeHint() const override { return {minimumWidth(), 84}; }

private:
    Page page_;
    Label* title_ = nullptr;
};

// The overview's footer: which machine this is (model, processor, cores, memory, the system's name
// and the time since start-up) and the quick actions.
class DeviceFooter : public GlassPanel {
    Q_OBJECT
public:
    explicit DeviceFooter(QWidget* parent = nullptr);

    void setFooter(const OverviewPresenter::Footer& footer);
    const OverviewPresenter::Footer& footer() const { return footer_; }
    const std::vector<QuickActionButton*>& actions() const { return actions_; }
    QLabel* machineSymbol() const { return machine_; }

signals:
    void pageChosen(Page page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintSymbols();
    // The quick actions' titles at one size: the largest at which the longest fits, shrinking no
    // further than kTitleScale (then it is cut).
    void fitTitles();

    OverviewPresenter::Footer footer_;
    QBoxLayout* row_ = nullptr;
    QBoxLayout* actionRow_ = nullptr;
    QLabel* machine_ = nullptr;
    QLabel* logo_ = nullptr;
    Label* model_ = nullptr;
    Label* detail_ = nullptr;
    Label* os_ = nullptr;
    Label* uptime_ = nullptr;
    std::vector<QuickActionButton*> actions_;
};

} // namespace quillmere
