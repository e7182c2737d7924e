#include "Features/Storage/Components/StorageTabStrip.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/StorageTabStripPresenter.h"

namespace quillmere {

namespace P = StorageTabStripPresenter;

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 6;
constexpr int kGap = 6;
constexpr int kSymbol = 13;
constexpr int kBadgePadX = 6;
constexpr int kBadgePadY = 1;
constexpr int kSpacing = 4;
constexpr int kEndMargin = 2;

QFont titleFont(bool selected) { return Theme::systemFont(13, selected ? QFont::DemiBold : QFont::Normal); }
QFont badgeFont() { return Theme::font(TextStyle::caption2, QFont::DemiBold); }

} // namespace

// One tab: a frameless button whose whole capsule takes clicks.
class StorageTabStrip::Capsule : public QAbstractButton {
public:
    Capsule(P::Tab tab, QWidget* parent) : QAbstractButton(parent), tab_(std::move(tab)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCheckable(true);
        apply();
    }

    void set(P::Tab tab) {
        if (tab == tab_) return;
        const bool resized = tab.selected != tab_.selected || tab.badge != tab_.badge;
        tab_ = std::move(tab);
        apply();
        if (resized) updateGeometry();
        update();
    }
    const P::Tab& tab() const { return tab_; }

    QSize sizeHint() const override {
        const QFontMetrics title(titleFont(tab_.selected));
        int w = kPadX * 2 + kSymbol + kGap + title.horizontalAdvance(qs(tab_.title));
        int h = title.height();
        if (tab_.badge) {
            const QFontMetrics badge(badgeFont());
            w += kGap + badge.horizontalAdvance(qs(*tab_.badge)) + 2 * kBadgePadX;
            h = std::max(h, badge.height() + 2 * kBadgePadY);
        }
        return {w, h + 2 * kPadY};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = Theme::shared().isDark();
        const QColor accent = Theme::color(Hues::accent, dark);
        const QRectF box(rect());
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        if (tab_.selected) p.fillPath(capsule, Theme::withAlpha(accent, 0.14));
        else if (underMouse()) p.fillPath(capsule, Theme::withAlpha(Theme::primary(dark), 0.05));
        const QColor ink = tab_.selected ? accent : Theme::primary(dark);
        int x = kPadX;
        p.drawPixmap(x, (height() - kSymbol) / 2, Symbols::pixmap(tab_.symbol, ink, kSymbol, devicePixelRatioF()));
        x += kSymbol + kGap;
        const QFont title = titleFont(tab_.selected);
        const QFontMetrics fm(title);
        p.setFont(title);
        p.setPen(ink);
        p.drawText(QPoint(x, (height() - fm.height()) / 2 + fm.ascent()), qs(tab_.title));
        x += fm.horizontalAdvance(qs(tab_.title));
        if (tab_.badge) {
            x += kGap;
            const QFontMetrics bm(badgeFont());
            const QString text = qs(*tab_.badge);
            const QRectF pill(x, (height() - bm.height() - 2 * kBadgePadY) / 2.0, bm.horizontalAdvance(text) + 2 * kBadgePadX,
                              bm.height() + 2 * kBadgePadY);
            QPainterPath badge;
            badge.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            p.fillPath(badge, Theme::withAlpha(accent, 0.18));
            p.setFont(badgeFont());
            p.setPen(accent);
            p.drawText(pill, Qt::AlignCenter, text);
        }
        if (hasFocus()) {
            p.setPen(QPen(Theme::withAlpha(accent, 0.8), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, box.height() / 2 - 1);
        }
    }

private:
    void apply() {
        setChecked(tab_.selected);
        setAccessibleName(qs(tab_.title) + (tab_.badge ? QStringLiteral(", ") + qs(*tab_.badge) : QString()));
    }

    P::Tab tab_;
};

StorageTabStrip::StorageTabStrip(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    auto* row = new QWidget(this);
    row->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kEndMargin, 0, kEndMargin, 0);
    layout->setSpacing(kSpacing);
    for (const auto& tab : P::present(selection_, badges_)) {
        auto* capsule = new Capsule(tab, row);
        connect(capsule, &QAbstractButton::clicked, this, [this, which = tab.tab] {
            setSelection(which);
            emit tabChosen(which);
        });
        layout->addWidget(capsule, 0, Qt::AlignVCenter);
        capsules_.push_back(capsule);
    }
    layout->addStretch(1);
    setWidget(row);
    row->setAutoFillBackground(false); // setWidget turns it on; the strip stands on the page
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        for (auto* c : capsules_) c->update();
    });
    setFixedHeight(capsules_.front()->sizeHint().height());
}

void StorageTabStrip::setSelection(StorageTab tab) {
    selection_ = tab;
    refresh();
    if (auto* button = tabButton(tab)) ensureWidgetVisible(button, 0, 0);
}

void StorageTabStrip::setBadges(const std::map<StorageTab, std::string>& badges) {
    if (badges == badges_) return;
    badges_ = badges;
    refresh();
}

void StorageTabStrip::refresh() {
    const auto tabs = P::present(selection_, badges_);
    for (size_t i = 0; i < tabs.size() && i < capsules_.size(); ++i) capsules_[i]->set(tabs[i]);
    int height = 0;
    for (auto* c : capsules_) height = std::max(height, c->sizeHint().height());
    setFixedHeight(height);
}

QWidget* StorageTabStrip::tabButton(StorageTab tab) const {
    for (auto* c : capsules_)
        if (c->tab().tab == tab) return c;
    return nullptr;
}

QSize StorageTabStrip::sizeHint() const { return widget() ? QSize(widget()->sizeHint().width(), height()) : QSize(); }

QSize StorageTabStrip::minimumSizeHint() const { return {100, height()}; }

} // namespace quillmere

#include "moc_StorageTabStrip.cpp"
