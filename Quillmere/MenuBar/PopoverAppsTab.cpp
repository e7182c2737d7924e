/*
 * Shows the top applications by memory and by CPU in two fixed sets of rows that are built once
 * and then reused. Each refresh asks the presenter for a new view, compares it with the one on
 * display and rewrites the rows only on a difference. A click sends the row's application key to
 * the navigation and then asks for the applications page.
 */
#include "MenuBar/PopoverAppsTab.h"

#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/AppIcon.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace P = PopoverAppsPresenter;

namespace {
constexpr int kIconSize = 24;
}

PopoverAppsTab::PopoverAppsTab(AppModel& model, StatusBarController::ShowWindow showWindow, QWidget* parent)
    : QWidget(parent), model_(model), showWindow_(std::move(showWindow)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new Label(qs(P::kMemoryHeading), Theme::font(TextStyle::headline), Foreground::primary, this));
    memory_ = makeRows(layout);
    layout->addWidget(new Label(qs(P::kCPUHeading), Theme::font(TextStyle::headline), Foreground::primary, this));
    cpu_ = makeRows(layout);
    collecting_ = new Label(qs(P::kCollecting), Theme::font(TextStyle::body), Foreground::secondary, this);
    layout->addWidget(collecting_);
    layout->addStretch(1);
}

std::vector<PopoverAppsTab::Row> PopoverAppsTab::makeRows(QLayout* layout) {
    std::vector<Row> rows;
    // All rows are created hidden up front, so a refresh creates no widgets and the layout order
    // stays fixed.
    for (size_t i = 0; i < P::kRows; ++i) {
        Row row;
        row.area = new QWidget(this);
        row.click = Clickable::attach(row.area);
        // The row's content reaches its edges: the ring stands just outside.
        ringFocus(row.area, {.shape = GlassShape::rounded(8), .outset = {4, 4, 4, 4}, .anyReason = true});
        auto* inner = new QVBoxLayout(row.area);
        inner->setContentsMargins(0, 0, 0, 0);
        row.content = new AppShareRow({}, kIconSize, row.area);
        inner->addWidget(row.content);
        row.area->hide();
        layout->addWidget(row.area);
        rows.push_back(row);
    }
    return rows;
}

void PopoverAppsTab::fill(std::vector<Row>& rows, const std::vector<P::AppRow>& data) {
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        // Rows beyond the data are hidden but keep their key and connection, so the same
        // application can return without reconnecting.
        if (i >= data.size()) {
            row.area->hide();
            continue;
        }
        const auto& d = data[i];
        row.content->setData({.key = d.key, .name = qs(d.name), .value = qs(d.value), .fraction = d.fraction,
                              .hue = d.hue});
        if (row.key != d.key) {
            row.key = d.key;
            // One connection per row, re-made with its application.
            disconnect(row.click, &Clickable::clicked, this, nullptr);
            // The key is captured by value, as the view's data may be replaced long before the
            // click.
            connect(row.click, &Clickable::clicked, this, [this, key = d.key] { open(key); });
        }
        row.area->show();
    }
}

void PopoverAppsTab::refresh() {
    auto view = P::present(model_.snapshot().applications);
    // Equality alone is not enough to skip: restyle clears filled_ to force a fill although the
    // data is unchanged.
    if (filled_ && view == shown_) return;
    fill(memory_, view.memory);
    fill(cpu_, view.cpu);
    collecting_->setVisible(view.collecting);
    // The view is moved only after both fills and the collecting label have read it.
    shown_ = std::move(view);
    filled_ = true;
}

void PopoverAppsTab::restyle() {
    filled_ = false;
    // Each row's content is repainted here, hidden ones included, before the refill.
    for (auto* rows : {&memory_, &cpu_})
        for (auto& row : *rows) row.content->update();
    refresh();
}

void PopoverAppsTab::open(const std::string& key) {
    // The application is selected before the window is asked for, so the page is requested with
    // its target already set. Without a window callback only the navigation changes.
    model_.navigation().openApplication(key);
    if (showWindow_) showWindow_(Page::applications);
}

} // namespace quillmere

#include "moc_PopoverAppsTab.cpp"
