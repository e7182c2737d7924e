#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

#include "DesignSystem/PageRegistry.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/PageScaffold.h"
#include "DesignSystem/Text.h"

using namespace quillmere;

namespace {

class CountingRegistry final : public PageRegistry {
public:
    void registerPage(const std::string& key) override {
        ++counts[key];
        ++calls;
    }
    void unregisterPage(const std::string& key) override {
        --counts[key];
        ++calls;
    }
    int count(const std::string& key) const { return counts.contains(key) ? counts.at(key) : 0; }

    std::map<std::string, int> counts;
    int calls = 0;
};

PageScaffold* scaffold(CountingRegistry* registry, std::string key, QWidget* parent, PageOptions options = {}) {
    auto* page = new PageScaffold(registry, {std::move(key)}, {QStringLiteral("Processes"), "list.bullet.rectangle", Hue::gray},
                                  options, parent);
    parent->layout()->addWidget(page);
    return page;
}

// Counts the spontaneous hide events a widget receives, as minimising sends them.
class SpontaneousHides final : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Hide && event->spontaneous();
        return false;
    }
};

std::unique_ptr<QWidget> window() {
    auto w = std::make_unique<QWidget>();
    new QVBoxLayout(w.get());
    w->resize(900, 600);
    return w;
}

} // namespace

TEST(PageScaffold, RegistrationsStayBalancedThroughShowHideMinimiseAndDestruction) {
    CountingRegistry registry;
    auto win = window();
    PageScaffold* page = scaffold(&registry, "processes", win.get());
    EXPECT_EQ(registry.count("processes"), 0); // created, not yet shown

    win->show();
    QApplication::processEvents();
    EXPECT_EQ(registry.count("processes"), 1);

    // Minimising sends the page a spontaneous hide, restoring a spontaneous show: the key stays
    // registered once throughout.
    SpontaneousHides hides;
    page->installEventFilter(&hides);
    win->showMinimized();
    QApplication::processEvents();
    EXPECT_GT(hides.count, 0);
    EXPECT_EQ(registry.count("processes"), 1);
    win->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(registry.count("processes"), 1);
    EXPECT_EQ(registry.calls, 1);

    win->hide();
    EXPECT_EQ(registry.count("processes"), 0);
    win->show();
    EXPECT_EQ(registry.count("processes"), 1);

    // Switching pages: this one hidden, another with the same key shown; counts are per key.
    PageScaffold* other = scaffold(&registry, "processes", win.get());
    other->show();
    EXPECT_EQ(registry.count("processes"), 2);
    page->hide();
    EXPECT_EQ(registry.count("processes"), 1);
    page->show();

    win.reset(); // destroyed while shown
    EXPECT_EQ(registry.count("processes"), 0);
    EXPECT_EQ(registry.calls % 2, 0);
}

TEST(PageScaffold, WithoutARegistryNothingIsRegistered) {
    auto win = window();
    PageScaffold* page = scaffold(nullptr, "cpu", win.get());
    win->show();
    EXPECT_FALSE(page->isRegistered());
}

TEST(PageScaffold, FirstSampleLineAboveCardsOrInsteadOfContentUntilData) {
    CountingRegistry registry;
    auto win = window();
    PageScaffold* scrolling = scaffold(&registry, "cpu", win.get());
    PageScaffold* fitting = scaffold(&registry, "overview", win.get(), {.fitsWindow = true});
    auto* content = new QWidget();
    fitting->setContent(content);
    win->show();
    ASSERT_NE(scrolling->measuringLine(), nullptr);
    EXPECT_TRUE(scrolling->measuringLine()->isVisible());
    EXPECT_EQ(fitting->grid(), nullptr);
    // A page that fits the window shows its content until it says it waits for data.
    EXPECT_FALSE(fitting->measuringLine()->isVisible());
    EXPECT_TRUE(content->isVisible());
    fitting->setHasFirstSample(false);
    EXPECT_TRUE(fitting->measuringLine()->isVisible());
    EXPECT_FALSE(content->isVisible());
    fitting->setHasFirstSample(true);
    EXPECT_FALSE(fitting->measuringLine()->isVisible());
    EXPECT_TRUE(content->isVisible());
    scrolling->setHasFirstSample(true);
    EXPECT_FALSE(scrolling->measuringLine()->isVisible());
}

TEST(PageScaffold, CardsDeclareTheirSpanAndHeaders) {
    CountingRegistry registry;
    auto win = window();
    PageScaffold* page = scaffold(&registry, "cpu", win.get(), {.subtitle = QStringLiteral("Intel Core i7")});
    auto* trailing = new QWidget();
    auto* untitled = new Card(std::nullopt, "cpu", trailing, false);
    auto* wide = new Card(QStringLiteral("Usage"), "cpu", nullptr, true);
    page->addCard(untitled);
    page->addCard(wide);
    win->show();
    EXPECT_FALSE(untitled->hasHeader());
    EXPECT_FALSE(trailing->isVisible()); // a trailing view shows only with a title
    EXPECT_EQ(page->grid()->span(0), CardSpan::half);
    EXPECT_EQ(page->grid()->span(1), CardSpan::full);
    EXPECT_TRUE(page->subtitleLabel()->isVisible());
    page->setSubtitle(std::nullopt);
    EXPECT_FALSE(page->subtitleLabel()->isVisible());
}

namespace {

// A page that only counts its refreshes.
class CountingPage final : public PageScaffold {
public:
    using PageScaffold::PageScaffold;
    int refreshes = 0;

protected:
    void refresh() override { ++refreshes; }
};

} // namespace

// Ticks reach a page through refreshOn: a shown page refreshes on each, a hidden one does no work
// and refreshes once when it shows again; a new page refreshes at its first show.
TEST(PageScaffold, AHiddenPageDoesNoWorkOnTicksAndRefreshesOnceOnShow) {
    QObject model; // its objectNameChanged stands in for the model's tick
    int n = 0;
    const auto tick = [&] { model.setObjectName(QString::number(++n)); };
    auto win = window();
    auto* page = new CountingPage(nullptr, {"cpu"}, {QStringLiteral("CPU"), "cpu", Hue::blue}, {}, win.get());
    win->layout()->addWidget(page);
    page->refreshOn(&model, &QObject::objectNameChanged);

    tick();
    tick();
    EXPECT_EQ(page->refreshes, 0); // not yet on screen
    EXPECT_TRUE(page->isStale());
    win->show();
    EXPECT_EQ(page->refreshes, 1);
    tick();
    EXPECT_EQ(page->refreshes, 2);

    win->hide(); // the window closed to the tray
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(page->refreshes, 2);
    EXPECT_TRUE(page->isStale());
    win->show();
    EXPECT_EQ(page->refreshes, 3);
    EXPECT_FALSE(page->isStale());

    win->hide(); // nothing happened meanwhile: nothing owed
    win->show();
    EXPECT_EQ(page->refreshes, 3);
}
