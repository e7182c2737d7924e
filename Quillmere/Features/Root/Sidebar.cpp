#include "Features/Root/Sidebar.h"

#include <algorithm>
#include <cmath>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "App/UpdateBadge.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/Divider.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/IconChip.h"
#include "DesignSystem/Logo.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/SidebarPresenter.h"

namespace quillmere {

namespace {

constexpr int kRowHeight = 34;
constexpr double kRowRadius = 10;

// The sidebar holds the window's focus until the keyboard goes somewhere (and gets it back when a
// menu or the menu bar lets go): heard as the panel it is, not as a filler with a name.
class SidebarAccessible final : public QAccessibleWidget {
public:
    explicit SidebarAccessible(Sidebar* sidebar) : QAccessibleWidget(sidebar, QAccessible::Pane) {}
};

} // namespace

SidebarRow::SidebarRow(Page page, QWidget* parent) : QWidget(parent), page_(page) {
    setFixedHeight(kRowHeight);
    setAttribute(Qt::WA_Hover);
    click_ = Clickable::attach(this);
    // Rows choose the page the window shows, as tabs do; the chosen one is selected.
    click_->setRole(QAccessible::PageTab);
    click_->setSelected(false);
    connect(click_, &Clickable::clicked, this, &SidebarRow::clicked);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(10);
    chip_ = new IconChip(std::string(symbol(page)), hueNamed(tileColor(page)), 26, this);
    row->addWidget(chip_, 0, Qt::AlignVCenter);
    title_ = new Label(qs(title(page)), Theme::systemFont(13), Foreground::primary, this);
    title_->setSingleLine(true);
    row->addWidget(title_, 1, Qt::AlignVCenter);
    count_ = new Label(QString(), Theme::systemFont(11, QFont::DemiBold), Foreground::secondary, this);
    count_->hide();
    row->addWidget(count_, 0, Qt::AlignVCenter);
    for (QWidget* child : std::initializer_list<QWidget*>{chip_, title_, count_})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Theme::shared(), &Theme::changed, this, &SidebarRow::applyColors);
    describe();
}

void SidebarRow::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    applyColors();
    describe();
    update();
}

void SidebarRow::setBadge(int64_t badge) {
    if (badge == badge_) return;
    badge_ = badge;
    count_->setTextIfChanged(qs(SidebarPresenter::badgeText(badge)));
    count_->setVisible(badge >= 1);
    describe();
}

QString SidebarRow::badgeText() const { return count_->isHidden() ? QString() : count_->text(); }

QSize SidebarRow::sizeHint() const { return {160, kRowHeight}; }

// Selected rows are white on the brand gradient.
void SidebarRow::applyColors() {
    if (selected_) {
        title_->setColor(Qt::white);
        count_->setColor(Qt::white);
    } else {
        title_->setForeground(Foreground::primary);
        count_->setForeground(Foreground::secondary);
    }
}

void SidebarRow::describe() {
    Accessibility::setName(this, title_->text());
    // The whole count, also beyond what the row shows.
    Accessibility::setDescription(this, qs(SidebarPresenter::badgeAccessibleValue(badge_)));
    click_->setSelected(selected_);
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, kRowRadius, kRowRadius);
    if (selected_) {
        p.fillPath(shape, Theme::selectionFill(r));
    } else if (hovered_) {
        p.fillPath(shape, Theme::withAlpha(Theme::shared().primary(), 0.06));
    }
    if (hasFocus()) {
        // Inside the row and on whole pixels, as the buttons draw theirs: a ring on the row's edge
        // would lose half its width to the clip and blur the rest.
        p.setPen(QPen(selected_ ? QColor(Qt::white) : Theme::focusEdge(Theme::shared().isDark()), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), kRowRadius - 1, kRowRadius - 1);
    }
}

void SidebarRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

Sidebar::Sidebar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model), clock_(Clock::now) {
    Accessibility::hearAs<Sidebar, SidebarAccessible>();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    search_ = new SearchField(QStringLiteral("Search"), this);
    search_->lineEdit()->setAccessibleName(QStringLiteral("Search pages"));
    search_->setLook({.edgeAtRest = false}); // the bare capsule; its edge comes with the focus
    // Linux windows carry their title bar outside the content, so the box needs no room above it
    // for window buttons.
    auto* searchHolder = new QVBoxLayout();
    searchHolder->setContentsMargins(12, 14, 12, 4);
    searchHolder->addWidget(search_);
    column->addLayout(searchHolder);
    connect(search_, &SearchField::textChanged, this, &Sidebar::rebuild);
    // Return opens the page the search found first, as Tab and then Return would, and the keyboard
    // goes on in that page, where a screen reader hears which page it is.
    connect(search_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (search_->text().isEmpty()) return;
        const auto match = SidebarPresenter::firstMatch(ss(search_->text()));
        if (!match) return;
        model_.navigation().setSelectedPage(*match);
        emit openedBySearch();
    });

    // A hairline under the search field once pages have scrolled beneath, so the cut reads as an edge.
    auto* edge = new Divider(this);
    QSizePolicy keep = edge->sizePolicy();
    keep.setRetainSizeWhenHidden(true); // the list does not move by a pixel when it shows
    edge->setSizePolicy(keep);
    edge->hide();
    column->addWidget(edge);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows take the focus and bring themselves into view: the scroll area itself is no stop.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    MinimalScroller::apply(scroll_);
    column->addWidget(scroll_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, edge, [edge](int value) { edge->setVisible(value > 0); });
    keepFocusInView(scroll_, 12); // Tab from the search field, Shift+Tab from the page

    auto* badge = new UpdateBadge(model_.updates(), this);
    column->addWidget(badge);

    expiry_ = new QTimer(this);
    expiry_->setSingleShot(true);
    connect(expiry_, &QTimer::timeout, this, &Sidebar::updateBadge);
    connect(&model_.navigation(), &Navigation::selectedPageChanged, this, &Sidebar::updateSelection);
    connect(&model_.alerts(), &AlertCenter::changed, this, &Sidebar::updateBadge);
    rebuild();
    // The window opens with the focus on the sidebar itself rather than in the search field,
    // whose blinking caret would repaint the field for as long as the window is open; Tab, a
    // click and "Search Pages" still lead into the field.
    if (!window()->focusWidget()) setFocus(Qt::OtherFocusReason);
    setAccessibleName(QStringLiteral("Sidebar")); // what a screen reader says of that focus
}

QLineEdit* Sidebar::searchField() const { return search_->lineEdit(); }
QToolButton* Sidebar::clearButton() const { return search_->clearButton(); }
QString Sidebar::query() const { return search_->text(); }
void Sidebar::focusSearch() { search_->focusField(); }

SidebarRow* Sidebar::row(Page page) const {
    for (SidebarRow* r : rows_)
        if (r->page() == page) return r;
    return nullptr;
}

std::vector<QString> Sidebar::groupTitles() const {
    std::vector<QString> out;
    for (const Label* h : headers_) out.push_back(h->text());
    return out;
}

bool Sidebar::showsLogo() const { return logo_ && !logo_->isHidden(); }

void Sidebar::setClock(std::function<Date()> clock) {
    clock_ = std::move(clock);
    updateBadge();
}

// The list is small (22 rows), so a new query rebuilds it.
void Sidebar::rebuild() {
    const auto groups = SidebarPresenter::groups(ss(search_->text()));
    auto* list = new QWidget();
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(10, 6, 10, 12);
    column->setSpacing(10);
    rows_.clear();
    headers_.clear();
    // The lockup heads the list and scrolls with it, while the search is empty.
    logo_ = nullptr;
    if (search_->text().isEmpty()) {
        logo_ = new LogoLockup(list);
        auto* holder = new QHBoxLayout();
        holder->setContentsMargins(10, 0, 10, 0);
        holder->addWidget(logo_);
        column->addLayout(holder);
    }
    for (const auto& group : groups) {
        auto* block = new QVBoxLayout();
        block->setSpacing(1);
        if (group.title) {
            auto* header = new Label(qs(*group.title), Theme::systemFont(11, QFont::DemiBold), Foreground::secondary, list);
            header->setContentsMargins(8, 0, 8, 2);
            block->addWidget(header);
            headers_.push_back(header);
        }
        for (Page page : group.pages) {
            auto* row = new SidebarRow(page, list);
            connect(row, &SidebarRow::clicked, this, [this, page] { model_.navigation().setSelectedPage(page); });
            row->installEventFilter(this);
            block->addWidget(row);
            rows_.push_back(row);
        }
        column->addLayout(block);
    }
    column->addStretch(1);
    if (list_) list_->deleteLater();
    list_ = list;
    scroll_->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turns it on; the sidebar's surface must show
    // New rows would follow the page in the focus order; they stay under the search field.
    FocusOrder::chain({search_, list});
    updateSelection();
    updateBadge();
}

// However the page was chosen (the --page argument, the Go menu, the popover), its row is brought
// into view; after the list's layout, as a new list has no geometry yet.
void Sidebar::updateSelection() {
    const Page selected = model_.navigation().selectedPage();
    for (SidebarRow* r : rows_) r->setSelected(r->page() == selected);
    SidebarRow* chosen = row(selected);
    const auto match = search_->text().isEmpty() ? std::nullopt : SidebarPresenter::firstMatch(ss(search_->text()));
    setTabStop(chosen ? chosen : match ? row(*match) : rows_.empty() ? nullptr : rows_.front());
    QTimer::singleShot(0, this, &Sidebar::revealSelection);
}

void Sidebar::revealSelection() {
    if (SidebarRow* r = row(model_.navigation().selectedPage())) {
        if (list_ && list_->layout()) list_->layout()->activate();
        scroll_->ensureWidgetVisible(r, 0, 12);
    }
}

// The rows are one Tab stop, as a list is: Tab comes to the chosen page's row (the one Return
// would open while a search hides it) and goes on to the page, the arrows move among the rows, Space or Return opens.
void Sidebar::setTabStop(SidebarRow* stop) {
    for (SidebarRow* r : rows_) r->setFocusPolicy(r == stop ? Qt::TabFocus : Qt::NoFocus);
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto at = std::find(rows_.begin(), rows_.end(), watched);
    if (at == rows_.end()) return QWidget::eventFilter(watched, event);
    const int index = static_cast<int>(at - rows_.begin());
    const int last = static_cast<int>(rows_.size()) - 1;
    int next = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up: next = std::max(index - 1, 0); break;
    case Qt::Key_Down: next = std::min(index + 1, last); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = last; break;
    default: return QWidget::eventFilter(watched, event);
    }
    SidebarRow* target = rows_[static_cast<size_t>(next)];
    setTabStop(target);
    target->setFocus(Qt::TabFocusReason);
    return true;
}

void Sidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    revealSelection();
}

// Counted again when the alerts change and when the oldest counted one leaves the day.
void Sidebar::updateBadge() {
    const auto& alerts = model_.alerts().alerts();
    const Date now = clock_();
    if (SidebarRow* alertsRow = row(Page::alerts)) alertsRow->setBadge(SidebarPresenter::recentAlerts(alerts, now));
    expiry_->stop();
    if (auto next = SidebarPresenter::nextExpiry(alerts, now)) {
        const double wait = std::clamp((*next - now) * 1000 + 50, 0.0, 86'400'000.0);
        expiry_->start(static_cast<int>(wait));
    }
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = Theme::shared().isDark();
    SidebarMaterial::paint(p, rect(), dark, palette().color(QPalette::Window));
    // A hairline where the page begins.
    p.fillRect(QRect(width() - 1, 0, 1, height()), Theme::withAlpha(Theme::primary(dark), dark ? 0.10 : 0.08));
}

} // namespace quillmere

#include "moc_Sidebar.cpp"
