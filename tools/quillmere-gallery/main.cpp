// Shows every design-system component with realistic figures, in light and dark.
//
//   quillmere-gallery --out DIR [--scale F]   write PNGs (offscreen; default scale 2)
//   quillmere-gallery [--dark] [--sheet NAME] open one sheet in a window (for screenshots)
//
// Sheets: page (cards, figures, charts, badges in the page frame), controls (buttons, segmented
// control, search field, toggle, stepper, toolbar row, table, empty state with an action),
// dialogs (a confirmation, the storage removal, the crash offer, an update prompt, About),
// symbols, storage (its components over a real scan of $HOME: run it with HOME set to a
// tests/support/make-storage-home tree). Application icons come from the product's icon cache, as
// in the program.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <fmt/format.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/AboutText.h"
#include "App/BugReporter.h"
#include "App/IconCache.h"
#include "App/UpdatePrompts.h"
#include "DesignSystem/AppIcon.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Charts/HistoryChart.h"
#include "DesignSystem/Charts/LiveChart.h"
#include "DesignSystem/Charts/Sparkline.h"
#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/IconChip.h"
#include "DesignSystem/Lists/KeyedRowsModel.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/Logo.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/PageScaffold.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Stepper.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/TabStrip.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/Toggle.h"
#include "DesignSystem/ToolbarRow.h"
#include "App/Storage/StorageTexts.h"
#include "StorageSheet.h"
#include "Utilities/Formatters.h"

using namespace quillmere;

namespace {

// Read once, before main runs, so the series and history charts of one run are laid out from the
// same instant. Points built later, after slow drawing, still line up with those built first.
const double kNow = static_cast<double>(QDateTime::currentSecsSinceEpoch());

// A smooth, plausible load curve: a base, a slow wave, a faster ripple and a burst.
double load(double t, double base, double swing, double seed) {
    // The burst is a bell centred at t = 0.62 that adds 1.6 times swing at its peak and falls to
    // about 37% of that 1/9 away on either side. With a swing of 0.12 the peak adds 0.192.
    const double burst = std::exp(-std::pow((t - 0.62) * 9, 2)) * swing * 1.6;
    // The two sines can take off at most 0.5 + 0.25 = 0.75 of swing, so the clamp at zero matters
    // only when base is smaller than that. seed shifts both waves, which keeps two series with
    // similar figures from moving together.
    return std::max(0.0, base + swing * std::sin(t * 6.1 + seed) * 0.5 + swing * 0.25 * std::sin(t * 37 + seed * 3) + burst);
}

// Returns the points oldest first, with the last one exactly at kNow. The defaults give 150 points
// 2 seconds apart, so the first lies 149 * 2 = 298 seconds back. count must be at least 2, because
// the position along the curve divides by count - 1.
std::vector<TimedValue> liveSeries(double base, double swing, double seed, int count = 150, double every = 2) {
    std::vector<TimedValue> points;
    for (int i = 0; i < count; ++i) {
        // Runs from 0 at the first point to exactly 1 at the last, so the whole curve, burst
        // included, fits in the series however many points are asked for.
        const double t = static_cast<double>(i) / (count - 1);
        points.push_back({kNow - (count - 1 - i) * every, load(t, base, swing, seed)});
    }
    return points;
}

// Drops the times and keeps the order, for the sparklines, which are given bare values and no time
// axis.
std::vector<double> values(const std::vector<TimedValue>& series) {
    std::vector<double> v;
    for (const auto& p : series) v.push_back(p.value);
    return v;
}

// Each entry becomes a dot in the series' hue followed by its name in the secondary colour. The
// hues have to be the ones given to the chart next to it, since nothing links the two.
QWidget* legend(const std::vector<std::pair<QString, Hue>>& entries, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    for (const auto& [name, hue] : entries) {
        auto* item = new QHBoxLayout();
        item->setSpacing(4);
        auto* dot = new Label(QStringLiteral("●"), Theme::font(TextStyle::caption), hue, box);
        item->addWidget(dot);
        item->addWidget(new Label(name, Theme::font(TextStyle::caption), Foreground::secondary, box));
        row->addLayout(item);
    }
    // Takes up the spare width, so the entries stay together at the left instead of spreading
    // across the card.
    row->addStretch(1);
    return box;
}

QWidget* caption(const QString& text, QWidget* parent) {
    return new Label(text, Theme::font(TextStyle::caption), Foreground::secondary, parent);
}

// The large figures are fixed text and agree among themselves: 24 user + 13 system = 37 total. The
// chart below draws generated series instead, so changing one does not change the other.
Card* usageCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Usage"), "cpu", nullptr, true, parent);
    auto* figures = new QHBoxLayout();
    figures->setSpacing(32);
    figures->addWidget(new BigFigure(QStringLiteral("37"), QStringLiteral("%"), QStringLiteral("Total"), Hues::cpu, card));
    figures->addWidget(new BigFigure(QStringLiteral("24"), QStringLiteral("%"), QStringLiteral("User"), Hues::cpu, card));
    figures->addWidget(new BigFigure(QStringLiteral("13"), QStringLiteral("%"), QStringLiteral("System"), Hues::thermal, card));
    figures->addWidget(new BigFigure(QStringLiteral("2.41"), std::nullopt, QStringLiteral("Load average"), Hue::secondary, card));
    figures->addStretch(1);
    card->addContent(figures);
    // The series hold fractions, not percentages: a base of 0.22 stands for 22%. The formatter
    // turns them into text, and the 1.0 given to the chart is on the same scale.
    auto user = liveSeries(0.22, 0.12, 0.3);
    auto system = liveSeries(0.10, 0.06, 1.7);
    card->addContent(new LiveChart({{.id = "User", .points = user, .hue = Hues::cpu}, {.id = "System", .points = system, .hue = Hues::thermal}},
                                   1.0, [](double v) { return Formatters::percent(v, 0); }, 150, false, card));
    card->addContent(legend({{QStringLiteral("User"), Hues::cpu}, {QStringLiteral("System"), Hues::thermal}}, card));
    return card;
}

Card* memoryCard(QWidget* parent) {
    // The badge is built before the card it goes into exists, so it starts with no parent. The
    // captions passed to the Card constructor in the network and sparkline cards start the same
    // way.
    auto* card = new Card(QStringLiteral("Memory"), "memorychip", new PressureBadge(MemoryPressure::warning, 72, nullptr), false, parent);
    card->addContent(new BigFigure(QStringLiteral("11.6"), QStringLiteral("GB"), QStringLiteral("of 16.0 GB used"), Hues::memory, card));
    // The segments add up to the figure above: 7.1 + 2.3 + 1.4 + 0.8 = 11.6, out of the 16.0
    // passed as the total, which leaves 4.4 unfilled. Change a segment and the figure's text has
    // to change with it.
    card->addContent(new StackedBar({{"App", 7.1, Hues::memory}, {"Wired", 2.3, Hue::orange}, {"Compressed", 1.4, Hue::pink},
                                     {"Cached", 0.8, Hue::gray}},
                                    16.0, card));
    auto* rows = new QVBoxLayout();
    rows->setSpacing(6);
    rows->addWidget(new KeyValueRow(QStringLiteral("Swap used"), QStringLiteral("1.25 GB of 4.00 GB"), card));
    rows->addWidget(new KeyValueRow(QStringLiteral("Swap in / out"), QStringLiteral("12.4 KB/s · 3.1 KB/s"), card));
    // Shows how a row looks when its value can't be read: the word takes the place of the number
    // and the row stays.
    rows->addWidget(new KeyValueRow(QStringLiteral("Compressed"), QStringLiteral("Unavailable"), card));
    card->addContent(rows);
    return card;
}

Card* networkCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Download"), "network", caption(QStringLiteral("wlp2s0 · Wi-Fi"), nullptr), false, parent);
    card->addContent(new BigFigure(QStringLiteral("4.8"), QStringLiteral("MB/s"), QStringLiteral("↑ 312 KB/s"), Hues::networkIn, card));
    // These are plain byte rates, not fractions. With a base of 2.6e6 and a swing of 2.0e6 the
    // curve can't fall below 2.6e6 - 0.75 * 2.0e6 = 1.1e6, so it stays clear of zero.
    auto down = liveSeries(2.6e6, 2.0e6, 0.9);
    card->addContent(new LiveChart({{.id = "Download", .points = down, .hue = Hues::networkIn}}, std::nullopt,
                                   [](double v) { return Formatters::rate(v); }, 120, true, card));
    return card;
}

Card* statsCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Health"), "heart.text.square", nullptr, false, parent);
    // Five entries with a 3 beside them leave the last row part empty, and they mix values that
    // carry a hue with values that pass nullopt for it.
    card->addContent(new StatGrid({{QStringLiteral("Cycle count"), QStringLiteral("412"), std::nullopt},
                                   {QStringLiteral("Capacity"), QStringLiteral("87%"), Hues::battery},
                                   {QStringLiteral("Condition"), QStringLiteral("Normal"), std::nullopt},
                                   {QStringLiteral("Temperature"), QStringLiteral("31.2 °C"), Hues::thermal},
                                   {QStringLiteral("Power"), QStringLiteral("Unavailable"), std::nullopt}},
                                  3, card));
    auto* badges = new QHBoxLayout();
    badges->setSpacing(8);
    // One badge for each of four statuses, side by side, so their colours can be compared in both
    // appearances.
    badges->addWidget(new StatusBadge(QStringLiteral("Good"), HealthCategory::Status::good, card));
    badges->addWidget(new StatusBadge(QStringLiteral("Elevated"), HealthCategory::Status::elevated, card));
    badges->addWidget(new StatusBadge(QStringLiteral("High"), HealthCategory::Status::high, card));
    badges->addWidget(new StatusBadge(QStringLiteral("Unknown"), HealthCategory::Status::unknown, card));
    badges->addStretch(1);
    card->addContent(badges);
    card->addContent(new UnavailableNote(QStringLiteral("Linux doesn't report energy use per application."), card));
    return card;
}

Card* appsCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Busiest applications"), "app.badge", nullptr, false, parent);
    // The fractions are worked out by hand against roughly 5 GB: 3.12 / 5 is about 0.62 and 1.48 /
    // 5 about 0.29. Two rows carry a process count and two leave it out. The last is keyed by a
    // plain word rather than by the path of a desktop file.
    const AppShareRow::Data rows[] = {
        {"/usr/share/applications/firefox-esr.desktop", QStringLiteral("Firefox ESR"), QStringLiteral("3.12 GB"), 0.62, Hues::memory, QStringLiteral("14 processes")},
        {"/usr/share/applications/code.desktop", QStringLiteral("Visual Studio Code"), QStringLiteral("1.48 GB"), 0.29, Hues::memory, std::nullopt},
        {"/usr/share/applications/org.gnome.Nautilus.desktop", QStringLiteral("Files"), QStringLiteral("402 MB"), 0.08, Hues::memory, std::nullopt},
        {"system", QStringLiteral("Linux System"), QStringLiteral("1.02 GB"), 0.2, Hues::memory, QStringLiteral("86 processes")},
    };
    for (const auto& row : rows) card->addContent(new AppShareRow(row, 22, card));
    return card;
}

Card* historyCard(QWidget* parent, bool wide) {
    auto* card = new Card(QStringLiteral("Disk write"), "internaldrive", nullptr, wide, parent);
    std::vector<HistoryChart::Point> points;
    // Rounds down to a whole hour and goes back 24 hours, so the points fall on quarter hours
    // instead of on the odd second the program started.
    const double start = std::floor(kNow / 3600) * 3600 - 24 * 3600;
    // The bound is inclusive: 97 points 900 seconds apart span 96 * 900 = 86400 seconds, so the
    // last one lands on the start of the current hour.
    for (int i = 0; i <= 96; ++i) {
        const double t = i / 96.0;
        // The curve is scaled to bytes per second, and every 17th point gets 6e6 on top. That
        // makes six sharp spikes, at i = 0, 17, 34, 51, 68 and 85, well above a base level of
        // 1.2e6 * 0.8 = 0.96e6.
        points.push_back({start + i * 900, 1.2e6 * load(t, 0.8, 0.7, 2.2) + (i % 17 == 0 ? 6e6 : 0)});
    }
    card->addContent(new HistoryChart(points, Hues::diskWrite, [](double v) { return Formatters::diskRate(v); }, 160, std::nullopt, card));
    return card;
}

Card* weekCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Memory pressure"), "gauge.with.dots.needle.67percent", nullptr, false, parent);
    std::vector<HistoryChart::Point> points;
    // Rounds down to a day as counted from the epoch, which is midnight UTC and not local
    // midnight, then goes back seven days.
    const double start = std::floor(kNow / 86400) * 86400 - 7 * 86400;
    // 169 hourly points cover 168 hours, a full week with both ends. The curve is multiplied by
    // 100 because this chart's formatter prints the number as it stands. With these arguments it
    // peaks below 0.35 + 0.15 + 0.32 = 0.82, so the cap at 100 only guards against larger ones.
    for (int i = 0; i <= 168; ++i) points.push_back({start + i * 3600, std::min(100.0, 100 * load(i / 168.0, 0.35, 0.2, 0.4))});
    card->addContent(new HistoryChart(points, Hues::memory, [](double v) { return fmt::format("{:.0f}%", v); }, 160, 100.0, card));
    return card;
}

Card* sparklineCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Sparklines"), "chart.line.uptrend.xyaxis", caption(QStringLiteral("last 5 minutes"), nullptr), false, parent);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    // base and swing are in each line's own unit, from fractions near 0.3 to rates near 2e6, so
    // the four series can't be compared by value. The first two are filled and the last two are
    // bare lines.
    const struct { QString name; Hue hue; double base, swing, seed; bool filled; } lines[] = {
        {QStringLiteral("CPU"), Hues::cpu, 0.3, 0.2, 0.1, true},   {QStringLiteral("GPU"), Hues::gpu, 0.1, 0.08, 1.1, true},
        {QStringLiteral("Disk"), Hues::disk, 2e6, 1e6, 2.3, false}, {QStringLiteral("Power"), Hues::power, 9, 3, 0.7, false}};
    int i = 0;
    for (const auto& l : lines) {
        auto* s = new Sparkline(l.hue, std::nullopt, l.filled, 1.5, card);
        s->setMinimumHeight(34);
        const auto v = values(liveSeries(l.base, l.swing, l.seed, 60));
        s->setValues(v);
        auto* cell = new QVBoxLayout();
        cell->setSpacing(2);
        cell->addWidget(caption(l.name, card));
        cell->addWidget(s);
        // Fills two columns row by row: the third line, i = 2, goes to row 1, column 0.
        grid->addLayout(cell, i / 2, i % 2);
        ++i;
    }
    card->addContent(grid);
    return card;
}

Card* barsCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Volumes"), "externaldrive", nullptr, false, parent);
    // Each fraction is worked out by hand from the text beside it: 312 / 512 is about 0.61 and
    // 1.72 / 2.00 is 0.86. The hue is picked by hand too, so a fuller volume does not turn to the
    // high colour by itself.
    const struct { QString name; QString value; double fraction; Hue hue; } volumes[] = {
        {QStringLiteral("Startup Disk"), QStringLiteral("312 GB of 512 GB"), 0.61, Hues::disk},
        {QStringLiteral("Backup"), QStringLiteral("1.72 TB of 2.00 TB"), 0.86, Hues::high},
        {QStringLiteral("USB stick"), QStringLiteral("1.2 GB of 64.0 GB"), 0.02, Hues::disk}};
    for (const auto& v : volumes) {
        auto* box = new QVBoxLayout();
        box->setSpacing(5);
        box->addWidget(new KeyValueRow(v.name, v.value, card));
        box->addWidget(new UsageBar(v.fraction, v.hue, 6, card));
        card->addContent(box);
    }
    return card;
}

Card* brandCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Brand and surfaces"), "sparkles", nullptr, false, parent);
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    row->addWidget(new LogoLockup(card));
    for (double s : {20.0, 32.0, 48.0}) row->addWidget(new LogoMark(s, card), 0, Qt::AlignVCenter);
    row->addStretch(1);
    card->addContent(row);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(10);
    const std::pair<const char*, Hue> pages[] = {{"cpu", Hue::blue}, {"memorychip", Hue::green}, {"rectangle.3.group", Hue::purple},
                                                 {"internaldrive", Hue::orange}, {"network", Hue::blue}, {"battery.75percent", Hue::green},
                                                 {"thermometer.medium", Hue::red}, {"brain", Hue::purple}, {"gearshape", Hue::gray}};
    for (const auto& [symbol, hue] : pages) chips->addWidget(new IconChip(symbol, hue, 30, card));
    chips->addStretch(1);
    card->addContent(chips);
    auto* pills = new QHBoxLayout();
    // The tint is looked up in the theme here, while the card is being built, not handed over as a
    // hue. The appearance therefore has to be set before the card is made.
    auto* pill = new GlassPanel(GlassShape::pill(), Theme::shared().color(Hues::good), true, card);
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(14, 0, 14, 0);
    pillRow->addWidget(new Label(QStringLiteral("All good"), Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, pill));
    pill->setFixedHeight(40);
    pills->addWidget(pill);
    auto* plain = new GlassPanel(GlassShape::pill(), std::nullopt, true, card);
    plain->setFixedSize(40, 40);
    pills->addWidget(plain);
    pills->addStretch(1);
    card->addContent(pills);
    return card;
}


// A process list's row, as the processes page keys its table.
struct ProcessRow {
    int pid;
    QString name;
    QString user;
    // A share of one, so 0.312 is shown as 31.2%.
    double cpu;
    // The size as shown. It is kept apart from memoryBytes, which is what the column sorts by, and
    // the two have to be filled in to agree.
    QString memory;
    double memoryBytes;
    // Compares every field, so two rows with the same key but a different CPU share count as
    // different.
    bool operator==(const ProcessRow&) const = default;
    // Identifies a row by its process number alone, so a table must not hold the same pid twice.
    // selectKey in tableCard takes this same text.
    std::string key() const { return std::to_string(pid); }
    // Has to match the titles in header and the cases in data; a new column needs all three
    // changed together.
    static int columnCount() { return 5; }
    static QVariant header(int column) {
        // Built on the first call and kept. The index isn't checked, so column must be from 0 to
        // 4.
        static const QString titles[] = {QStringLiteral("Name"), QStringLiteral("PID"), QStringLiteral("User"),
                                         QStringLiteral("CPU"), QStringLiteral("Memory")};
        return titles[column];
    }
    // Answers the look of a cell first (alignment, colour, icon, badge) and its value last. A role
    // that applies to one column only falls through for the others and ends up at the empty answer
    // below.
    QVariant data(int column, int role) const {
        // The PID, CPU and memory columns, 1, 3 and 4, are set to the right; the name and user are
        // set to the left.
        if (role == Qt::TextAlignmentRole) return column >= 3 || column == 1 ? int(Qt::AlignRight) : int(Qt::AlignLeft);
        if (role == Roles::foreground && column == 2) return static_cast<int>(Foreground::secondary);
        // Process 1 gets the system icon whatever its name is. The others are looked up by name
        // with a prefix, as in exe:pipewire.
        if (role == Qt::DecorationRole && column == 0) return AppIcon::pixmap(pid == 1 ? "system" : "exe:" + name.toStdString(), 18, 2.0);
        // A count after the name, as the applications list shows processes.
        if (role == Roles::badge && column == 0 && name == QStringLiteral("firefox-esr")) return QStringLiteral("12");
        const bool sort = role == Roles::sort;
        // An empty QVariant tells the view that there is nothing special for this role, so it uses
        // its own default.
        if (!sort && role != Qt::DisplayRole) return {};
        // Number columns answer with the raw number when sorting and with text when shown. As
        // text, 4120 would come before 702, and 1.21 GB before 12.4 MB.
        switch (column) {
        case 0: return name;
        case 1: return sort ? QVariant(pid) : QVariant(QString::number(pid));
        case 2: return user;
        case 3: return sort ? QVariant(cpu) : QVariant(QString::fromStdString(Formatters::percent(cpu, 1)));
        default: return sort ? QVariant(memoryBytes) : QVariant(memory);
        }
    }
};

QWidget* labelled(const QString& text, QWidget* control, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Label(text, Theme::font(TextStyle::body), Foreground::primary, box));
    // The control arrives with the card as its parent. Adding it to this box's layout makes the
    // box its parent, so it moves, hides and dies with its label.
    row->addWidget(control);
    return box;
}

Card* buttonsCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Buttons"), "hand.raised.fill", nullptr, false, parent);
    // Repeats the same four roles at both sizes, one row each, so a change to a role can be
    // checked at regular and small size together.
    for (auto size : {Button::Size::regular, Button::Size::small}) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        const struct { QString title; Button::Role role; std::string symbol; } buttons[] = {
            {QStringLiteral("Analyze"), Button::Role::primary, {}},
            {QStringLiteral("Open Projects"), Button::Role::secondary, "folder"},
            {QStringLiteral("Force Quit"), Button::Role::destructive, {}},
            {QStringLiteral("View All"), Button::Role::link, "arrow.right"}};
        for (const auto& b : buttons) {
            auto* button = new Button(b.title, b.role, card);
            button->setControlSize(size);
            if (!b.symbol.empty()) button->setSymbol(b.symbol, b.role == Button::Role::link);
            row->addWidget(button);
        }
        row->addStretch(1);
        card->addContent(row);
    }
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* disabled = new Button(QStringLiteral("Run"), Button::Role::secondary, card);
    disabled->setEnabled(false);
    auto* fallback = new Button(QStringLiteral("Delete Permanently"), Button::Role::destructive, card);
    fallback->setDefault(true);
    row->addWidget(disabled);
    row->addWidget(fallback);
    row->addStretch(1);
    card->addContent(row);
    card->addContent(caption(QStringLiteral("Disabled; a destructive default, as in a dialog"), card));
    return card;
}

Card* choicesCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Choices"), "slider.horizontal.3", nullptr, false, parent);
    auto* tabs = new SegmentedControl({QStringLiteral("Overview"), QStringLiteral("Apps"), QStringLiteral("Dev")}, card);
    // Choices are picked by position, so putting a title in front of another changes which one is
    // selected. The same goes for the other setCurrent calls in this card.
    tabs->setCurrent(1);
    card->addContent(tabs);
    auto* ranges = new SegmentedControl({QStringLiteral("1H"), QStringLiteral("12H"), QStringLiteral("24H"), QStringLiteral("7D"),
                                         QStringLiteral("30D")}, card);
    ranges->setCurrent(2);
    card->addContent(ranges);
    auto* pickers = new QHBoxLayout();
    pickers->setSpacing(24);
    auto* sort = new MenuPicker({QStringLiteral("Memory"), QStringLiteral("CPU"), QStringLiteral("Energy"), QStringLiteral("Disk"),
                                 QStringLiteral("Network"), QStringLiteral("Name")}, card);
    sort->setControlSize(Button::Size::small);
    sort->setFixedWidth(104);
    pickers->addWidget(labelled(QStringLiteral("Sort"), sort, card));
    pickers->addStretch(1);
    card->addContent(pickers);
    // A page's tabs: symbols and titles on a glass capsule, one with a badge (settings, storage).
    auto* pageTabs = new TabStrip({{QStringLiteral("General"), "gearshape.fill"},
                                   {QStringLiteral("Data"), "externaldrive.fill", QStringLiteral("1.2 GB")},
                                   {QStringLiteral("Updates"), "arrow.down.circle"}},
                                  card);
    pageTabs->setCurrent(0);
    card->addContent(pageTabs);
    auto* toggles = new QHBoxLayout();
    toggles->setSpacing(24);
    auto* on = new Toggle(card);
    on->setChecked(true);
    toggles->addWidget(labelled(QStringLiteral("Include system processes"), on, card));
    toggles->addWidget(labelled(QStringLiteral("Project detection"), new Toggle(card), card));
    toggles->addStretch(1);
    card->addContent(toggles);
    auto* steppers = new QHBoxLayout();
    steppers->setSpacing(24);
    auto* interval = new Stepper(1, 60, 1, card);
    interval->setFormatter([](int v) { return QString::number(v) + QStringLiteral(" s"); });
    interval->setValue(5);
    // The value set below equals the upper bound of 365, so this stepper is shown at the end of
    // its range, while the one before it sits inside its range at 5.
    auto* retention = new Stepper(1, 365, 1, card);
    retention->setFormatter([](int v) { return QString::number(v) + QStringLiteral(" days"); });
    retention->setValue(365);
    steppers->addWidget(labelled(QStringLiteral("Background interval"), interval, card));
    steppers->addWidget(labelled(QStringLiteral("Keep history"), retention, card));
    steppers->addStretch(1);
    card->addContent(steppers);
    return card;
}

Card* tableCard(QWidget* parent) {
    auto* card = new Card(QStringLiteral("Processes"), "list.bullet.rectangle", nullptr, true, parent);
    auto* bar = new ToolbarRow(card);
    auto* search = new SearchField(QStringLiteral("Filter by name or PID"), bar);
    // The text is there to show a filled-in field. Nothing here ties it to the table, so all six
    // rows stay in view although only one name contains it.
    search->setText(QStringLiteral("fire"));
    bar->addLeading(search, 1);
    bar->addLeading(new SegmentedControl({QStringLiteral("Mine"), QStringLiteral("All")}, bar));
    bar->addTrailing(new Label(QStringLiteral("Other users"), Theme::font(TextStyle::body), Foreground::secondary, bar));
    bar->addTrailing(new Toggle(bar));
    auto* quit = new Button(QStringLiteral("Quit…"), Button::Role::destructive, bar);
    quit->setControlSize(Button::Size::small);
    bar->addTrailing(quit);
    card->addContent(bar);
    auto* model = new KeyedRowsModel<ProcessRow>(card);
    // The rows are given out of order on purpose of the sort below, and each holds its memory
    // twice, as text and as bytes: 402 MB goes with 4.02e8.
    model->setRows({{4120, QStringLiteral("firefox-esr"), QStringLiteral("robin"), 0.312, QStringLiteral("1.21 GB"), 1.21e9},
                    {4188, QStringLiteral("Isolated Web Content"), QStringLiteral("robin"), 0.084, QStringLiteral("402 MB"), 4.02e8},
                    {1, QStringLiteral("systemd"), QStringLiteral("root"), 0.0, QStringLiteral("12.4 MB"), 1.24e7},
                    {9876, QStringLiteral("cc1plus"), QStringLiteral("robin"), 0.991, QStringLiteral("688 MB"), 6.88e8},
                    {702, QStringLiteral("pipewire"), QStringLiteral("robin"), 0.013, QStringLiteral("18.0 MB"), 1.8e7},
                    {5512, QStringLiteral("code"), QStringLiteral("robin"), 0.047, QStringLiteral("540 MB"), 5.4e8}});
    auto* table = new ListTable(card);
    table->setSourceModel(model);
    // Column 3 is the CPU share. By value the order runs 0.991, 0.312, 0.084, 0.047, 0.013, 0.0,
    // so the compiler process comes first and systemd last.
    table->sortByColumn(3, Qt::DescendingOrder);
    table->setColumnWidth(0, 260);
    table->setColumnWidth(1, 80);
    table->setColumnWidth(2, 120);
    table->setColumnWidth(3, 90);
    // Comes to 210. The 6 is the number of rows set above and the 30 is the room for each, so
    // adding a row there means raising the 6 here.
    table->setFixedHeight(26 + 6 * 30 + 4);
    // Selects by key and not by position, so the right process is marked wherever the sort has put
    // it. The rows have to be in the model before a key can be found.
    table->selectKey("4120");
    card->addContent(table);
    return card;
}

// The page is made without a parent, so it belongs to the caller, which holds it in a unique_ptr.
// componentsPage and symbolsSheet hand over their widgets in the same way.
PageScaffold* controlsPage() {
    auto* page = new PageScaffold(nullptr, {}, {QStringLiteral("Controls"), "slider.horizontal.3", Hue::gray},
                                  {.subtitle = QStringLiteral("Every control a page needs, drawn from the theme")});
    page->setHasFirstSample(true);
    page->addCard(buttonsCard(page));
    page->addCard(choicesCard(page));
    page->addCard(tableCard(page));
    auto* empty = new EmptyState(QStringLiteral("No development servers are running"), "chevron.left.forwardslash.chevron.right",
                                 QStringLiteral("Start one in a project folder and it shows up here with its ports."));
    empty->setAction(QStringLiteral("Open Projects"));
    page->addCard(empty, CardSpan::full);
    return page;
}

// The dialogs every alert, confirmation and About goes through.
std::vector<std::pair<QString, ConfirmDialog*>> dialogs() {
    // Built from fixed sample paths, so the trash handed to the removal text doesn't depend on the
    // home folder of whoever runs the gallery.
    const Trash::Trashes trash("/home/robin/.local/share/Trash", {"/"}, 1000);
    std::vector<std::pair<QString, ConfirmDialog*>> out;
    // The vector holds bare pointers and deletes nothing, so the caller has to take over every
    // dialog; both callers wrap each one in a unique_ptr as they reach it. The first part of each
    // pair becomes part of the image's file name, so it must be unique.
    out.push_back({QStringLiteral("quit"),
                   new ConfirmDialog({.style = ConfirmStyle::warning,
                                      .message = "Quit \u201Cfirefox-esr\u201D (PID 4120)?",
                                      .informative = "The process will be asked to exit.",
                                      .buttons = {{.title = "Quit", .destructive = true}, {.title = "Cancel", .cancel = true}}})});
    // The wording comes from the product's own function, as it does for the crash offer, the
    // update and About, so a change to those texts shows up here. One item is marked safe and the
    // other isn't, which gives the function a mixed list.
    out.push_back({QStringLiteral("remove"),
                   new ConfirmDialog(StorageTexts::removal({{.path = "/home/robin/Downloads/debian-12.iso", .name = "debian-12.iso",
                                                             .bytes = 658'505'728},
                                                            {.path = "/home/robin/Projects/web/node_modules", .name = "node_modules",
                                                             .bytes = 412'000'000, .safe = true}},
                                                           trash)
                                         .request)});
    out.push_back({QStringLiteral("crash-offer"), new ConfirmDialog(BugReporter::crashOfferAlert().request())});
    out.push_back({QStringLiteral("update"),
                   new ConfirmDialog(UpdatePrompts::alertFor(UpdateInfo{.version = "0.2.0", .file = "downloads/q.AppImage",
                                                                        .notes = "Faster start-up and a sound page."},
                                                             "0.1.0", "quillmere.app")
                                         .request())});
    out.push_back({QStringLiteral("about"),
                   ConfirmDialog::about(aboutText(), nullptr)});
    return out;
}

PageScaffold* componentsPage(bool measuring) {
    auto* page = new PageScaffold(nullptr, {"overview"}, {QStringLiteral("Overview"), "square.grid.2x2", Hue::blue},
                                  {.subtitle = QStringLiteral("Intel Core i7-1265U · 10 cores · 32 GB · Debian GNU/Linux 12 (bookworm)")});
    auto* accessory = new StatusBadge(QStringLiteral("All good"), HealthCategory::Status::good);
    page->setAccessory(accessory);
    // With measuring set, the page is left in the state it has before its first sample arrives.
    // The cards are added either way.
    page->setHasFirstSample(!measuring);
    page->addCard(usageCard(page));
    page->addCard(memoryCard(page));
    page->addCard(networkCard(page));
    page->addCard(statsCard(page));
    page->addCard(appsCard(page));
    page->addCard(barsCard(page));
    page->addCard(sparklineCard(page));
    page->addCard(historyCard(page, true));
    page->addCard(weekCard(page));
    page->addCard(brandCard(page));
    page->addCard(new EmptyState(QStringLiteral("No local AI runtime is running"), "brain",
                                 QStringLiteral("Start Ollama or LM Studio and loaded models will show up here with their memory and GPU use.")),
                  CardSpan::full);
    return page;
}

QWidget* symbolsSheet() {
    auto* sheet = new QWidget();
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(20, 16, 20, 16);
    outer->addWidget(new Label(QStringLiteral("Symbols — theme icons and drawn glyphs (★)"), Theme::systemFont(17, QFont::Bold), Foreground::primary, sheet));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    int i = 0;
    const int columns = 4;
    // Walks the product's own symbol table, so a symbol added there appears here without any
    // change.
    for (const auto& entry : Symbols::table()) {
        auto* cell = new QHBoxLayout();
        cell->setSpacing(6);
        cell->addWidget(new IconChip(std::string(entry.name), Hue::blue, 26, sheet));
        // A star and the stronger text colour mark the symbols that are drawn glyphs; the rest are
        // shown in the secondary colour.
        const bool drawn = Symbols::isDrawn(entry.name);
        auto* name = new Label(qs(entry.name) + (drawn ? QStringLiteral(" ★") : QString()), Theme::font(TextStyle::caption),
                               drawn ? Foreground::primary : Foreground::secondary, sheet);
        name->setSingleLine(true);
        cell->addWidget(name, 1);
        // Four to a row: the sixth symbol, i = 5, goes to row 1, column 1.
        grid->addLayout(cell, i / columns, i % columns);
        ++i;
    }
    outer->addLayout(grid);
    outer->addStretch(1);
    sheet->setAutoFillBackground(true);
    return sheet;
}

bool save(QWidget* widget, const QString& path) {
    // Has to be set before show. The widget then goes through everything showing involves, such as
    // styling and layout, without a window appearing.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    QApplication::processEvents();
    // The first round of events handles what show has queued, activate then carries out any layout
    // still pending, and the second round handles the events which that causes. Grabbing earlier
    // could catch widgets at their old sizes. The layout is used without a check, so the widget
    // must have one.
    widget->layout()->activate();
    QApplication::processEvents();
    const QPixmap shot = widget->grab();
    widget->hide();
    const bool ok = shot.save(path);
    // The size printed is that of the pixmap in device pixels: at a scale of 2, a page of 1240 by
    // 800 is reported as 2480 by 1600.
    std::printf("%s %s (%dx%d px)\n", ok ? "wrote" : "FAILED", qPrintable(path), shot.width(), shot.height());
    return ok;
}

// Writes 12 images for each appearance, 24 in all: one full page, two window sizes, the controls,
// five dialogs, two storage sizes and the symbols. Returns the exit code of the program, 0 only if
// every image was saved.
int writeAll(const QString& dir) {
    QDir().mkpath(dir);
    bool ok = true;
    for (bool dark : {false, true}) {
        // Comes before any widget of this round is built, because some colours are looked up
        // during construction. Each sheet is made anew for each appearance instead of being
        // switched over.
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            std::unique_ptr<PageScaffold> page(componentsPage(false));
            page->resize(1240, 2000);
            // save stands on the right of &=, which doesn't short-circuit, so one failed image
            // doesn't stop the rest. Each gets its own line of output and the failure is
            // remembered in ok.
            ok &= save(page.get(), dir + QStringLiteral("/components-%1.png").arg(scheme));
        }
        // The same page at a roomy and at a tight window size, in its state before the first
        // sample. The size goes into the name, as in page-960x620-dark.png.
        for (QSize size : {QSize(1240, 800), QSize(960, 620)}) {
            std::unique_ptr<PageScaffold> page(componentsPage(true));
            page->resize(size);
            ok &= save(page.get(), dir + QStringLiteral("/page-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(scheme));
        }
        {
            std::unique_ptr<PageScaffold> page(controlsPage());
            page->resize(1240, 100);
            page->resize(1240, 900);
            ok &= save(page.get(), dir + QStringLiteral("/controls-%1.png").arg(scheme));
        }
        for (auto& [name, dialog] : dialogs()) {
            // Takes over the dialog for this turn of the loop, so it is deleted before the next
            // one is shown. No size is set, so each dialog is saved at its own.
            std::unique_ptr<ConfirmDialog> owned(dialog);
            ok &= save(owned.get(), dir + QStringLiteral("/dialog-%1-%2.png").arg(name, scheme));
        }
        for (QSize size : {QSize(1240, 800), QSize(960, 620)}) {
            std::unique_ptr<QWidget> sheet(gallery::storageSheet());
            sheet->resize(size);
            ok &= save(sheet.get(), dir + QStringLiteral("/storage-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(scheme));
        }
        {
            std::unique_ptr<QWidget> sheet(symbolsSheet());
            sheet->resize(1240, 100);
            // The height comes from the sheet's own size hint, so the image grows with the symbol
            // table and no row is cut off.
            sheet->resize(1240, sheet->sizeHint().height());
            ok &= save(sheet.get(), dir + QStringLiteral("/symbols-%1.png").arg(scheme));
        }
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QString out;
    QString sheet = QStringLiteral("page");
    QByteArray scale = "2";
    bool dark = false;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value matches only if another argument follows. A trailing --out
        // therefore falls through to the usage text and exit code 2. When an option is repeated,
        // the last value counts.
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) scale = argv[++i];
        else if (!std::strcmp(argv[i], "--sheet") && i + 1 < argc) sheet = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--dark")) dark = true;
        else {
            std::fprintf(stderr, "usage: quillmere-gallery --out DIR [--scale F] | [--dark] [--sheet page|controls|dialogs|symbols|storage]\n");
            return 2;
        }
    }
    // Qt reads both variables while QApplication is being constructed, so they have to be set
    // before it. A sheet opened in a window skips this and keeps the desktop's own platform and
    // scale, so --scale has no effect there.
    if (!out.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_SCALE_FACTOR", scale);
    }
    QApplication app(argc, argv);
    // Both calls come after QApplication exists and before the first widget is built, so that
    // symbols and application icons can be found when the sheets ask for them.
    Symbols::ensureIconTheme();
    IconCache::install();
    // Writing images covers both appearances and every sheet, so --dark and --sheet make no
    // difference together with --out.
    if (!out.isEmpty()) return writeAll(out);

    Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
    if (sheet == QLatin1String("dialogs")) {
        for (auto& [name, dialog] : dialogs()) {
            std::unique_ptr<ConfirmDialog> owned(dialog);
            // Blocks until the dialog is closed, so the dialogs appear one after another. The
            // answer isn't used, and nothing is quit, removed or updated.
            owned->exec();
        }
        return 0;
    }
    // A name that matches none of these opens the components page, the same as the default,
    // without a message. The window is declared after app and so is destroyed before it, as Qt
    // requires of widgets.
    std::unique_ptr<QWidget> window(sheet == QLatin1String("symbols")    ? symbolsSheet()
                                    : sheet == QLatin1String("storage")  ? gallery::storageSheet()
                                    : sheet == QLatin1String("controls") ? static_cast<QWidget*>(controlsPage())
                                                                         : componentsPage(false));
    window->setWindowTitle(QStringLiteral("Quillmere gallery"));
    // Without a primary screen the pointer is null, and the preferred size stands in for the
    // screen's. The available size leaves out panels and docks.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize(1240, 800);
    // Takes the smaller of the two for width and height separately: with 1366 by 728 available,
    // the window opens at 1240 by 728.
    window->resize(QSize(1240, 800).boundedTo(screen));
    window->show();
    return QApplication::exec();
}
