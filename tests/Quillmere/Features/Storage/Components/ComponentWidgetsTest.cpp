/*
 * Drives the storage widgets through clicks, resizes and setters, then reads back their view,
 * their signals and what assistive technology is told. The banner, selection bar and scan prompt
 * report a choice by signal and leave its consequences to their host, while the scan controls act
 * on the model directly. Visibility checks need the top-level widget shown first, because Qt
 * reports a child as visible only when its ancestors are. Scans and slides end through the event
 * loop, so those tests wait for them before checking the result.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "DesignSystem/Button.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/CapacityBar.h"
#include "Features/Storage/Components/KindChip.h"
#include "Features/Storage/Components/Legend.h"
#include "Features/Storage/Components/OutcomeBanner.h"
#include "Features/Storage/Components/SafetyBadge.h"
#include "Features/Storage/Components/ScanControls.h"
#include "Features/Storage/Components/ScanPrompt.h"
#include "Features/Storage/Components/SelectionBar.h"
#include "Features/Storage/Components/StorageTabStrip.h"
#include "support/StorageModelHarness.h"

using namespace quillmere;

TEST(OutcomeBanner, ButtonsFollowTheFlagsAndOnlyReport) {
    OutcomeBanner banner({.message = "Moved 33 MB to the Trash \u2014 empty it to reclaim the space.", .offersEmptyTrash = true});
    banner.resize(700, 60);
    banner.show();
    // Each signal has its own spy, so a click that fired the other button's signal as well would
    // show in the counts.
    QSignalSpy emptied(&banner, &OutcomeBanner::emptyTrashChosen);
    QSignalSpy dismissed(&banner, &OutcomeBanner::dismissChosen);
    EXPECT_TRUE(banner.emptyTrashButton()->isVisible());
    EXPECT_EQ(banner.emptyTrashButton()->text(), QStringLiteral("Empty Trash…"));
    // The tooltip is rich text; matching the angle brackets too means the word must fill an
    // element by itself, not merely occur in a longer phrase.
    EXPECT_TRUE(banner.dismissButton()->toolTip().contains(QStringLiteral(">Dismiss<")));
    // Heard alone, the close button says what it dismisses.
    QAccessibleInterface* dismiss = QAccessible::queryAccessibleInterface(banner.dismissButton());
    EXPECT_EQ(dismiss->text(QAccessible::Name), QStringLiteral("Dismiss"));
    EXPECT_EQ(dismiss->text(QAccessible::Description), QStringLiteral("Moved 33 MB to the Trash \u2014 empty it to reclaim the space."));
    banner.emptyTrashButton()->click();
    EXPECT_EQ(emptied.count(), 1);
    EXPECT_EQ(dismissed.count(), 0);
    banner.dismissButton()->click();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(emptied.count(), 1);
    EXPECT_TRUE(banner.isVisible()); // the host removes it

    banner.setOutcome({.message = "Couldn't empty the Trash: Permission denied", .isError = true});
    // An outcome replaces the whole previous one: offersEmptyTrash is not given this time, so it
    // falls back to its default and the button goes.
    EXPECT_FALSE(banner.emptyTrashButton()->isVisible());
    // The interface obtained before the change is asked again, so the description has to follow
    // the current message and not the one the banner was built with.
    EXPECT_EQ(dismiss->text(QAccessible::Description), QStringLiteral("Couldn't empty the Trash: Permission denied"));
    EXPECT_EQ(banner.view().hue, Hues::elevated);
}

// While a removal is under way the banner turns a spinner where its symbol goes and offers
// nothing to act on but dismissing; its outcome puts the symbol back.
TEST(OutcomeBanner, AnActionUnderWayTurnsASpinner) {
    OutcomeBanner banner({.message = "Moving \u201Ca.txt\u201D to the Trash\u2026", .working = true});
    banner.resize(700, 60);
    banner.show();
    auto* spinner = banner.findChild<Spinner*>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible() && spinner->isTurning());
    EXPECT_FALSE(banner.emptyTrashButton()->isVisible());
    EXPECT_TRUE(banner.dismissButton()->isVisible());
    // Work in progress has a hue of its own, neither that of success nor that of failure.
    EXPECT_EQ(banner.view().hue, Hues::accent);
    EXPECT_EQ(banner.shownLines(), QStringList{QStringLiteral("Moving \u201Ca.txt\u201D to the Trash\u2026")});

    banner.setOutcome({.message = "Moved 4 KB to the Trash.", .offersEmptyTrash = true});
    // The pointer found earlier is used again, so the banner has to hide its spinner, not delete
    // it, when the work ends.
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(banner.view().symbol, "checkmark.circle.fill");
    EXPECT_TRUE(banner.emptyTrashButton()->isVisible());
}

// A long outcome names paths and what to do: it is wrapped whole, however narrow the banner, and
// the banner grows to hold it.
TEST(OutcomeBanner, MessageIsShownWhole) {
    const QFont font = Theme::font(TextStyle::callout);
    // Empty text wraps to no lines at all, not to one empty line.
    EXPECT_TRUE(OutcomeBanner::wrapped(QString(), font, 200).isEmpty());
    EXPECT_EQ(OutcomeBanner::wrapped(QStringLiteral("Freed 2 MB."), font, 400), QStringList{"Freed 2 MB."});

    QString longText;
    for (int i = 0; i < 40; ++i) longText += QStringLiteral("word%1 ").arg(i);
    // Joining the lines puts back one space per break, but a trailing space would be lost, so it
    // is trimmed before the comparison.
    longText = longText.trimmed();
    const QStringList lines = OutcomeBanner::wrapped(longText, font, 150);
    EXPECT_GT(lines.size(), 3);
    EXPECT_EQ(lines.join(QLatin1Char(' ')), longText) << "every word, none cut";
    // Half a pixel of slack allows for fractional glyph advances.
    for (const QString& line : lines) EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), 150.5) << line.toStdString();
    // A word wider than the line is broken inside, never cut off.
    const QString path = QStringLiteral("~/Ext/.Trash-0/files/w3/sub/a-long-folder-name");
    // Breaks inside a word add no space, so the pieces are joined with nothing between them and
    // must give back the exact path.
    EXPECT_EQ(OutcomeBanner::wrapped(path, font, 60).join(QString()), path);

    OutcomeBanner banner({.message = "Freed 2 MB.", .isWarning = true});
    // No layout manages the banner here, so the test does what a layout would: it asks for the
    // height at this width and applies it.
    banner.resize(420, banner.heightForWidth(420));
    banner.show();
    // Taken while the short message is still set; the same width gives a larger height once the
    // long text is in.
    const int oneLine = banner.heightForWidth(420);
    banner.setOutcome({.message = longText.toStdString(), .isWarning = true});
    banner.resize(420, banner.heightForWidth(420));
    EXPECT_GT(banner.heightForWidth(420), oneLine);
    EXPECT_EQ(banner.shownLines().join(QLatin1Char(' ')), longText);
}

TEST(StorageTabStrip, ClickSelectsAndBadgesShowAsGiven) {
    StorageTabStrip strip;
    strip.resize(900, 40);
    strip.show();
    QSignalSpy chosen(&strip, &StorageTabStrip::tabChosen);
    strip.setBadges({{StorageTab::cleanup, "1.2 GB"}});
    // The badge is joined to the title in the accessible name, so it is heard and not only seen.
    EXPECT_EQ(strip.tabButton(StorageTab::cleanup)->accessibleName(), QStringLiteral("Cleanup, 1.2 GB"));
    QTest::mouseClick(strip.tabButton(StorageTab::downloads), Qt::LeftButton);
    // Asserted, not merely expected, because the next line indexes into the recorded signals.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].value<StorageTab>(), StorageTab::downloads);
    EXPECT_EQ(strip.selection(), StorageTab::downloads);
    // Clicking the selected tab again writes the same value.
    QTest::mouseClick(strip.tabButton(StorageTab::downloads), Qt::LeftButton);
    // The signal is sent even when the selection does not change, so a listener must accept the
    // same tab twice.
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(strip.selection(), StorageTab::downloads);
    // At 900 px the six tabs fit, so no scroll bar may take up part of the strip's height.
    EXPECT_FALSE(strip.horizontalScrollBar()->isVisible());
    // Heard as page tabs, the selected one selected.
    for (StorageTab tab : allStorageTabs) {
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(strip.tabButton(tab));
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->role(), QAccessible::PageTab);
        EXPECT_EQ(heard->state().selected, tab == StorageTab::downloads);
    }
}

TEST(ScanControls, FollowsTheModelAndItsStop) {
    test::StorageModelHarness h;
    // The files are in place before the first click, so the scan has a tree of 200 small files to
    // read.
    for (int i = 0; i < 200; ++i) h.dir.write("home/f/" + std::to_string(i) + ".txt", std::string(10, 'x'));
    StorageModel& store = *h.model;
    ScanControls controls(store);
    EXPECT_EQ(controls.view().button, "Analyze Storage");
    EXPECT_TRUE(controls.toolTip().contains(QStringLiteral(">Reads file sizes in your home folder. Nothing is uploaded.<")));

    // Stop during the first analysis: back to the prominent button.
    controls.button()->click();
    // Read straight after the click with no events processed, so starting, and stopping below,
    // must change the model's state at once.
    EXPECT_TRUE(store.scanning());
    EXPECT_EQ(controls.view().button, "Stop");
    controls.button()->click();
    EXPECT_FALSE(store.scanning());
    EXPECT_EQ(controls.view().button, "Analyze Storage");
    // The scanning flag is already down, but settling gives a late result the chance to arrive.
    // None may: a stopped first analysis leaves the model without a scan.
    ASSERT_TRUE(test::settle(store));
    EXPECT_FALSE(store.scan());

    controls.button()->click();
    ASSERT_TRUE(test::settle(store));
    ASSERT_TRUE(store.scan());
    EXPECT_EQ(controls.view().analyzed, "Analyzed Just now");
    EXPECT_EQ(controls.view().button, "Rescan");
}

TEST(SelectionBar, PinnedToItsHostAndReportsOnly) {
    QWidget host;
    host.resize(800, 500);
    host.show();
    SelectionBar bar(QStringLiteral("Move to Trash…"), &host);
    // The host is already shown, yet the bar stays hidden until it is made present.
    EXPECT_FALSE(bar.isVisible());
    QSignalSpy cleared(&bar, &SelectionBar::clearChosen);
    QSignalSpy acted(&bar, &SelectionBar::actionChosen);
    bar.setSelection(1, 0);
    // The second argument turns the slide off, so visibility and geometry can be read at once. The
    // calls further down leave it out and have to wait for the animation.
    bar.setPresent(true, false);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.view().count, "1 selected");
    EXPECT_EQ(bar.view().size, "Zero KB");
    const QRect placed = bar.barGeometry();
    EXPECT_EQ(placed.left(), 20);
    // QRect::right() and bottom() name the last pixel inside the rectangle, hence the extra 1:
    // with margins of 20 at the sides and 12 below, an 800 by 500 host gives 779 and 487.
    EXPECT_EQ(placed.right(), 800 - 20 - 1);
    EXPECT_EQ(placed.bottom(), 500 - 12 - 1);
    host.resize(600, 400);
    // The bar follows its host's new size without being told: 400 - 12 - 1 = 387 and 600 - 20 - 1
    // = 579.
    EXPECT_EQ(bar.barGeometry().bottom(), 400 - 12 - 1);
    EXPECT_EQ(bar.barGeometry().right(), 600 - 20 - 1);

    bar.deselectButton()->click();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(acted.count(), 0);
    bar.actionButton()->click();
    EXPECT_EQ(acted.count(), 1);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(bar.isPresent()); // the host decides when it goes

    bar.setActionTitle(QStringLiteral("Clean Up…"));
    EXPECT_EQ(bar.actionButton()->text(), QStringLiteral("Clean Up…"));

    // Sliding out ends hidden, below its place.
    bar.setPresent(false);
    ASSERT_TRUE(test::waitFor([&] { return !bar.isAnimating(); }));
    EXPECT_FALSE(bar.isVisible());
    bar.setPresent(true);
    ASSERT_TRUE(test::waitFor([&] { return !bar.isAnimating(); }));
    EXPECT_TRUE(bar.isVisible());
    // After a full slide out and in, the bar must rest exactly where it was, with no offset left
    // over from the animation.
    EXPECT_EQ(bar.barGeometry().bottom(), 400 - 12 - 1);
    // An effect left installed would keep the bar drawing through it, so none may remain at rest.
    EXPECT_EQ(bar.graphicsEffect(), nullptr);
}

TEST(CapacityBar, TooltipsPerSegmentAndTheSpokenValue) {
    CapacityBar bar({{.id = "documents", .label = "Documents", .bytes = 3000, .color = swatch(StorageKind::documents)},
                     {.id = "purgeable", .label = "Purgeable", .bytes = 0, .color = Swatch::of(Hue::gray), .hatched = true},
                     {.id = "free", .label = "Available", .bytes = 1000, .color = Swatch::primary(0.1)}},
                    22);
    // Two segments have bytes, so one gap is taken off before sharing: (402 - 1.5) * 3000 / 4000 =
    // 300.375. Purgeable, with 0 bytes, gets neither width nor a gap.
    bar.resize(402, 22); // 300.375 px, a 1.5 px gap, then the rest
    EXPECT_EQ(bar.height(), 22);
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("Storage breakdown"));
    // A segment of 0 bytes is left out of the spoken value too.
    EXPECT_EQ(bar.accessibleDescription(), QStringLiteral("Documents 3 KB, Available 1 KB"));
    EXPECT_EQ(bar.tooltipAt(QPoint(10, 10)), QStringLiteral("Documents: 3 KB"));
    // The gap runs from 300.375 to 301.875, so x = 301 belongs to neither segment and has no
    // tooltip.
    EXPECT_EQ(bar.tooltipAt(QPoint(301, 10)), QString());
    EXPECT_EQ(bar.tooltipAt(QPoint(350, 10)), QStringLiteral("Available: 1 KB"));
    bar.setSegments({});
    EXPECT_EQ(bar.accessibleDescription(), QString());
    EXPECT_EQ(bar.tooltipAt(QPoint(10, 10)), QString());
    // The height comes from the constructor, not from the segments, so an emptied bar keeps its
    // place in a layout.
    EXPECT_EQ(bar.height(), 22);
}

TEST(Legend, ColumnsFollowTheWidth) {
    Legend legend;
    std::vector<CapacitySegment> items;
    for (StorageKind kind : {StorageKind::documents, StorageKind::images, StorageKind::video, StorageKind::audio})
        items.push_back({.id = std::string(toString(kind)), .label = std::string(name(kind)), .bytes = 1000, .color = swatch(kind)});
    // The second argument is the total for the shares: 1000 of 4000 bytes reads as 25%.
    legend.setItems(items, 4000);
    legend.resize(800, legend.heightForWidth(800));
    EXPECT_EQ(legend.columns(), 3);
    EXPECT_EQ(legend.entryRect(3).left(), 0); // the fourth starts the second row
    EXPECT_GE(legend.entryRect(3).top(), legend.entryRect(0).bottom() + 8);
    // right() is the last pixel inside the entry, so a 14 px space measures 15 here; the tolerance
    // of 1 covers rounding of the column widths.
    EXPECT_NEAR(legend.entryRect(1).left() - legend.entryRect(0).right(), 15, 1); // 14 between columns
    EXPECT_GT(legend.heightForWidth(300), legend.heightForWidth(800)); // one column: four rows
    EXPECT_EQ(legend.entries()[0].size, "1 KB \u00B7 25%");
    legend.setItems({}, std::nullopt);
    // With no items the legend asks for no height, so it leaves no blank band in a layout.
    EXPECT_EQ(legend.heightForWidth(800), 0);
}

// The spinner takes the button's place while the work runs; and when the button had the focus,
// the focus stays in the tab as the prompt goes, never jumping to the window's first field (the
// sidebar's search, where typing would search pages).
TEST(ScanPrompt, BusyShowsASpinnerAndTheFocusStaysWhenItGoes) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // Created first, the search field comes early in the focus chain. Qt passes the focus along
    // that chain when a focused widget hides, which is how it could land here.
    auto* search = new QLineEdit(&window);
    column->addWidget(search);
    auto* tab = new QWidget(&window);
    auto* tabColumn = new QVBoxLayout(tab);
    auto* prompt = new ScanPrompt("doc.badge.ellipsis", QStringLiteral("Scan Documents"),
                                  QStringLiteral("Your documents folder."), QStringLiteral("Scan Documents"),
                                  EmptyState::Ground::panel, tab);
    tabColumn->addWidget(prompt);
    column->addWidget(tab);
    window.resize(700, 400);
    window.show();
    window.activateWindow();
    // A widget reports having the focus only in the active window, so the focus checks mean
    // nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_GE(prompt->height(), 220);
    QSignalSpy chosen(prompt, &ScanPrompt::actionChosen);
    prompt->button()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(prompt->button()->hasFocus());
    prompt->button()->click();
    EXPECT_EQ(chosen.count(), 1);
    prompt->setBusy(true);
    // Going busy hides the very button that holds the focus, the first moment at which it could
    // escape to the search field.
    EXPECT_FALSE(prompt->button()->isVisible());
    const auto spinners = prompt->findChildren<Spinner*>();
    ASSERT_EQ(spinners.size(), 1);
    EXPECT_TRUE(spinners[0]->isVisible());
    EXPECT_FALSE(search->hasFocus());
    prompt->hide(); // the scanned list takes its place
    EXPECT_FALSE(search->hasFocus());
    // The focus ends on the prompt's parent, so the next key press stays within the tab.
    EXPECT_TRUE(tab->hasFocus());
    prompt->show();
    prompt->setBusy(false);
    EXPECT_TRUE(prompt->button()->isVisible());
}

TEST(StorageBadges, ChipAndSafetyBadgeSayTheirWords) {
    KindChip chip(StorageKind::other);
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("Other Files"));
    EXPECT_GT(chip.sizeHint().width(), 6 + 4);
    SafetyBadge badge(Safety::unsafe);
    EXPECT_EQ(badge.text(), QStringLiteral("Use its own tool"));
    badge.setSafety(Safety::safe);
    // Built as unsafe and then changed, the badge must renew its accessible name along with its
    // text.
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Safe to remove"));
}
