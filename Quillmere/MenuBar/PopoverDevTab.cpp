/*
 * Builds the popover tab that lists development servers and AI workloads above a card with a
 * button to the projects page. The constructor lays out the fixed frame alone, so the lists stay
 * empty until the first refresh(). From then on refresh() turns the model's snapshot into a plain
 * view, compares it with the one on screen and rebuilds the lists when the two differ. restyle()
 * switches that comparison off for one pass to force a new layout.
 */
#include "MenuBar/PopoverDevTab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace P = PopoverDevPresenter;

namespace {

QFont figureFont() { return Theme::systemFont(Theme::pixelSize(TextStyle::callout)); }

// Name and detail on the left, figures on the right, on a glass row as the other tabs' rows.
QWidget* row(const std::string& name, const std::string& detail, const std::string& memory, bool idle, QWidget* parent) {
    auto* w = new GlassPanel(GlassShape::rounded(12), std::nullopt, false, parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(12, 8, 12, 8);
    auto* left = new QVBoxLayout;
    left->setSpacing(1);
    auto* title = new Label(qs(name), Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, w);
    auto* sub = new Label(qs(detail), Theme::font(TextStyle::caption), Foreground::secondary, w);
    title->setSingleLine(true);
    sub->setSingleLine(true);
    left->addWidget(title);
    left->addWidget(sub);
    // The stretch of 1 gives spare width to the name and detail, while the figures on the right
    // keep the width they ask for.
    h->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(1);
    auto* figure = new Label(qs(memory), figureFont(), Foreground::primary, w);
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(figure, 0, Qt::AlignRight);
    if (idle) right->addWidget(new Label(qs(P::kIdle), Theme::font(TextStyle::caption), Hues::elevated, w), 0, Qt::AlignRight);
    h->addLayout(right);
    return w;
}

} // namespace

PopoverDevTab::PopoverDevTab(AppModel& model, StatusBarController::ShowWindow showWindow, QWidget* parent)
    : QWidget(parent), model_(model), showWindow_(std::move(showWindow)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    lists_ = new QWidget(this);
    listsLayout_ = new QVBoxLayout(lists_);
    listsLayout_->setContentsMargins(0, 0, 0, 0);
    listsLayout_->setSpacing(8);
    layout->addWidget(lists_);

    // The button to the projects page stands in a card: with the message when nothing runs, alone
    // under the lists otherwise.
    card_ = new GlassPanel(GlassShape::rounded(12), std::nullopt, false, this);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    nothing_ = new Label(qs(P::kNothingRunning), Theme::font(TextStyle::body), Foreground::secondary, card_);
    nothing_->setWordWrap(true);
    column->addWidget(nothing_);
    projects_ = new Button(qs(P::kOpenProjects), Button::Role::secondary, card_);
    projects_->setControlSize(Button::Size::small);
    projects_->setSymbol("folder");
    connect(projects_, &Button::clicked, this, [this] {
        // The page is selected before the window is asked for, so the selection is already in
        // place when it shows. showWindow_ may be empty, and then the click changes the selection
        // alone.
        model_.navigation().setSelectedPage(Page::projects);
        if (showWindow_) showWindow_(Page::projects);
    });
    column->addWidget(projects_, 0, Qt::AlignLeft);
    layout->addWidget(card_);
    layout->addStretch(1);
}

void PopoverDevTab::refresh() {
    auto view = P::present(model_.snapshot().devServers, model_.snapshot().aiWorkloads);
    // filled_ is false before the first fill and after restyle(). Without it, a first view equal
    // to the default-constructed shown_ would return here with nothing laid out.
    if (filled_ && view == shown_) return;
    nothing_->setVisible(view.nothingRunning);
    rebuildLists(view);
    // The move comes after rebuildLists(), which still reads view.
    shown_ = std::move(view);
    filled_ = true;
}

void PopoverDevTab::restyle() {
    filled_ = false;
    refresh();
}

// Deleting a layout item does not delete its widget, so both are cleared. deleteLater() waits for
// the event loop and the old rows remain children of lists_ until then, but with their items gone
// they take no place among the new ones.
void PopoverDevTab::rebuildLists(const P::View& view) {
    // At most eight servers and a few runtimes: laying them out again costs less than keeping them.
    for (QWidget* child : lists_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->deleteLater();
    while (QLayoutItem* item = listsLayout_->takeAt(0)) delete item;
    auto heading = [this](std::string_view text) {
        listsLayout_->addWidget(new Label(qs(text), Theme::font(TextStyle::headline), Foreground::primary, lists_));
    };
    if (!view.servers.empty()) {
        heading(P::kServersHeading);
        for (const auto& s : view.servers) listsLayout_->addWidget(row(s.name, s.detail, s.memory, s.idle, lists_));
    }
    if (!view.workloads.empty()) {
        heading(P::kAIHeading);
        for (const auto& w : view.workloads) listsLayout_->addWidget(row(w.runtime, w.models, w.memory, false, lists_));
    }
    // A hidden widget takes no room in the layout, so empty lists leave no gap above the card.
    lists_->setVisible(!view.servers.empty() || !view.workloads.empty());
}

} // namespace quillmere

#include "moc_PopoverDevTab.cpp"
