#include "Features/Root/RootView.h"

#include <cmath>
#include <optional>
#include <vector>

#include <QDialog>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include "App/AppModel.h"
#include "DesignSystem/Access/QuietFocus.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/PageScaffold.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFactory.h"
#include "Features/Root/RootLayout.h"
#include "Features/Root/Sidebar.h"

namespace quillmere {

namespace {

constexpr int kSlideMs = 250;

// The accent is the tint of everything inside: selections, links, focus.
void applyTint(QWidget* widget) {
    QPalette p = widget->palette();
    // Highlighted text is white: the brand holds it in both schemes. Links read as text.
    p.setColor(QPalette::Highlight, Theme::brand());
    p.setColor(QPalette::Link, Theme::shared().text(Hues::accent));
    widget->setPalette(p);
}

} // namespace

RootView::RootView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The overview's floors (two rows of 96 px tiles, a 120 px card, the footer) fit in 580; the
    // window's own minimum of 960 × 620 holds that beside its menu bar.
    setMinimumSize(900, 580);
    applyTint(this);
    connect(&Theme::shared(), &Theme::changed, this, [this] { applyTint(this); });

    Navigation& nav = model_.navigation();
    reveal_ = nav.sidebarVisible() ? 1 : 0;
    if (nav.sidebarVisible()) makeSidebar();

    slide_ = new QVariantAnimation(this);
    slide_->setDuration(kSlideMs);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        reveal_ = v.toDouble();
        place();
    });
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        // Hidden means gone: showing it again starts with an empty search.
        if (reveal_ <= 0 && sidebar_) {
            sidebar_->deleteLater();
            sidebar_ = nullptr;
        }
    });

    connect(&nav, &Navigation::selectedPageChanged, this, &RootView::showPage);
    connect(&nav, &Navigation::sidebarVisibleChanged, this, &RootView::sidebarVisibilityChanged);
    connect(&nav, &Navigation::sidebarSearchRequested, this, &RootView::focusSearch);
    connect(&nav, &Navigation::showWelcomeChanged, this, &RootView::presentWelcome);
    showPage();
}

double RootView::contentWidth() {
    static const double width = [] {
        // Measured at twice the size and halved: 13.5 px has no whole-pixel font.
        QFont font = Theme::systemFont(static_cast<int>(RootLayout::kTitleSize * 2));
        const QFontMetricsF metrics(font);
        std::vector<double> widths;
        for (Page page : allPages) widths.push_back(metrics.horizontalAdvance(qs(title(page))) / 2);
        return RootLayout::contentWidth(widths);
    }();
    return width;
}

double RootView::sidebarWidth() const { return RootLayout::sidebarWidth(width(), contentWidth()); }

bool RootView::isSliding() const { return slide_->state() == QAbstractAnimation::Running; }

void RootView::setWelcomeSheet(SheetFactory factory) {
    sheetFactory_ = std::move(factory);
    presentWelcome();
}

void RootView::showPage() {
    const Page page = model_.navigation().selectedPage();
    if (page_ && page == shown_) return; // the page already shown keeps its state
    QWidget* old = page_;
    // A page replaced while it holds the keyboard (Ctrl+4 pressed in it, "Privacy details" on the
    // welcome sheet over it) hands it to the new page's heading, where a screen reader hears which
    // page opened; Qt would hand it to the next control of the window, and say so first.
    const QWidget* kept = window()->focusWidget();
    const bool held = old && kept && (kept == old || old->isAncestorOf(kept));
    // The page left goes first, so its sampling keys are given back before the new page's are
    // taken; it is deleted later, as the click that left it may still be on its stack.
    if (old) {
        std::optional<QuietFocus> quiet;
        if (held) quiet.emplace();
        old->hide();
        old->deleteLater();
    }
    shown_ = page;
    page_ = PageFactory::create(page, model_, this);
    place();
    page_->show();
    if (sidebar_) sidebar_->raise();
    if (held) focusHeading();
}

void RootView::sidebarVisibilityChanged() {
    const bool visible = model_.navigation().sidebarVisible();
    if (visible && !sidebar_) {
        makeSidebar();
        sidebar_->show();
    }
    const double target = visible ? 1 : 0;
    slide_->stop();
    if (Theme::shared().reduceMotion() || !isVisible()) {
        reveal_ = target;
        place();
        if (!visible && sidebar_) {
            sidebar_->deleteLater();
            sidebar_ = nullptr;
        }
        return;
    }
    slide_->setStartValue(reveal_);
    slide_->setEndValue(target);
    slide_->start();
}

void RootView::makeSidebar() {
    sidebar_ = new Sidebar(model_, this);
    connect(sidebar_, &Sidebar::openedBySearch, this, [this] {
        if (auto* scaffold = qobject_cast<PageScaffold*>(page_)) FocusHandOff::toOutcome(scaffold->titleLine(), this);
    });
}

void RootView::focusHeading() {
    if (auto* scaffold = qobject_cast<PageScaffold*>(page_)) FocusHandOff::give(scaffold->titleLine());
}

void RootView::focusSearch() {
    if (!model_.navigation().sidebarVisible()) model_.navigation().setSidebarVisible(true);
    if (sidebar_) sidebar_->focusSearch();
}

void RootView::presentWelcome() {
    const bool wanted = model_.navigation().showWelcome();
    if (!wanted) {
        if (sheet_) sheet_->close();
        return;
    }
    if (sheet_ || !sheetFactory_) return;
    // Over a window that has come up: a sheet opened while the window is still coming takes the
    // activation first, the window manager then gives it to the window, and Qt hands it back to the
    // sheet, which a screen reader hears come twice.
    if (!window()->isActiveWindow()) {
        if (!awaitingWindow_) {
            awaitingWindow_ = true;
            window()->installEventFilter(this);
        }
        return;
    }
    sheet_ = sheetFactory_(model_, this);
    if (!sheet_) return;
    sheet_->setWindowModality(Qt::WindowModal);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    // However the sheet closes, the request is over. The keyboard goes on at the heading of the
    // page the window shows, which a screen reader reads as the window comes back, rather than at
    // the sidebar that held the window's first focus.
    connect(sheet_, &QDialog::finished, this, [this] {
        model_.navigation().setShowWelcome(false);
        // With the window already back, once the click that closed the sheet has done all it does
        // ("Privacy details" opens the settings after).
        if (window()->isActiveWindow()) QMetaObject::invokeMethod(this, &RootView::focusHeading, Qt::QueuedConnection);
        else focusHeading();
    });
    sheet_->open();
    // Only a sheet the user was shown marks the first run as done.
    model_.settings().setHasOnboarded(true);
}

bool RootView::eventFilter(QObject* watched, QEvent* event) {
    if (awaitingWindow_ && watched == window() && event->type() == QEvent::WindowActivate) {
        awaitingWindow_ = false;
        window()->removeEventFilter(this);
        // Once the activation has been told.
        QMetaObject::invokeMethod(this, &RootView::presentWelcome, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void RootView::place() {
    const int h = height();
    const int sidebarW = static_cast<int>(std::lround(sidebarWidth()));
    const int shown = static_cast<int>(std::lround(sidebarW * reveal_));
    if (sidebar_) {
        sidebar_->setGeometry(shown - sidebarW, 0, sidebarW, h);
        sidebar_->setVisible(reveal_ > 0);
    }
    if (page_) page_->setGeometry(shown, 0, width() - shown, h);
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace quillmere

#include "moc_RootView.cpp"
