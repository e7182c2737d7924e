// Painting costs of the design system, offscreen: what one tick's repaint of a chart or a page costs.
// Paints at the screen's pixel ratio; run with QT_SCALE_FACTOR=2 for a 2× screen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "DesignSystem/Card.h"
#include "DesignSystem/Charts/LiveChart.h"
#include "DesignSystem/Charts/Sparkline.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Lists/KeyedRowsModel.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/PageScaffold.h"
#include "DesignSystem/Theme.h"
#include "Utilities/Formatters.h"
#include "WidgetBenchMain.h"

using namespace quillmere;

namespace {

double wave(double t, double seed) { return 0.4 + 0.3 * std::sin(t * 0.05 + seed) + 0.1 * std::sin(t * 0.7 + seed * 2); }

void paint(QWidget& widget, QImage& image) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget.render(&painter);
}

QImage canvas(QSize size, qreal dpr) {
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

} // namespace

// A metric page's chart: 4 series of 300 points (the last 300 s at 1 s). Each iteration moves the
// window by one sample, as a tick does, and repaints.
static void BM_LiveChartRepaint(benchmark::State& state) {
    std::vector<LiveChart::Series> series;
    const Hue hues[] = {Hues::cpu, Hues::thermal, Hues::gpu, Hues::memory};
    for (int s = 0; s < 4; ++s) {
        LiveChart::Series one{.id = "Series " + std::to_string(s), .hue = hues[s]};
        for (int i = 0; i < 300; ++i) one.points.push_back({1.7e9 + i, wave(i, s)});
        series.push_back(std::move(one));
    }
    LiveChart chart(series, std::nullopt, [](double v) { return Formatters::percent(v, 0); }, 200, false);
    chart.resize(760, 200);
    QImage image = canvas(chart.size(), chart.devicePixelRatioF());
    paint(chart, image); // the static layer is built once
    double t = 300;
    for (auto _ : state) {
        for (auto& one : series) {
            one.points.erase(one.points.begin());
            one.points.push_back({1.7e9 + t, wave(t, static_cast<double>(&one - series.data()))});
        }
        t += 1;
        chart.setSeries(series);
        paint(chart, image);
    }
}
BENCHMARK(BM_LiveChartRepaint)->Unit(benchmark::kMicrosecond);

// A page of 12 half-width cards, each with a figure and a 60-value sparkline, all on screen at
// once; every sparkline and figure changes, and the whole page repaints.
static void BM_PageOfTwelveSparklineCards(benchmark::State& state) {
    PageScaffold page(nullptr, {"overview"}, {QStringLiteral("Overview"), "square.grid.2x2", Hue::blue});
    page.setHasFirstSample(true);
    std::vector<Sparkline*> sparklines;
    std::vector<BigFigure*> figures;
    for (int c = 0; c < 12; ++c) {
        auto* card = new Card(QStringLiteral("Metric %1").arg(c + 1), "cpu", nullptr, false);
        auto* figure = new BigFigure(QStringLiteral("37"), QStringLiteral("%"), QStringLiteral("Total"), Hues::cpu);
        auto* spark = new Sparkline(Hues::cpu, 1.0, c % 2 == 0, 1.5);
        spark->setFixedHeight(40);
        card->addContent(figure);
        card->addContent(spark);
        page.addCard(card);
        sparklines.push_back(spark);
        figures.push_back(figure);
    }
    page.resize(1240, 1400); // all twelve cards visible
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    QApplication::processEvents();
    QImage image = canvas(page.size(), page.devicePixelRatioF());
    std::vector<double> values(60);
    double t = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < sparklines.size(); ++i) {
            for (size_t k = 0; k < values.size(); ++k) values[k] = wave(t + static_cast<double>(k), static_cast<double>(i));
            sparklines[i]->setValues(values);
            figures[i]->setFigure(QString::fromStdString(Formatters::percent(values.back(), 0)).chopped(1), QStringLiteral("%"),
                                  QStringLiteral("Total"));
        }
        t += 1;
        paint(page, image);
    }
}
BENCHMARK(BM_PageOfTwelveSparklineCards)->Unit(benchmark::kMicrosecond);

namespace {

// A process row as a list page keys it: by pid, with a sort value per column.
struct Row {
    int pid = 0;
    QString name;
    double cpu = 0;
    QString cpuText;
    bool operator==(const Row&) const = default;
    std::string key() const { return std::to_string(pid); }
    static int columnCount() { return 3; }
    static QVariant header(int column) { return std::array{QStringLiteral("Name"), QStringLiteral("PID"), QStringLiteral("CPU")}[static_cast<size_t>(column)]; }
    QVariant data(int column, int role) const {
        if (role == Roles::sort) return column == 0 ? QVariant(name) : column == 1 ? QVariant(pid) : QVariant(cpu);
        if (role == Qt::DisplayRole) return column == 0 ? QVariant(name) : column == 1 ? QVariant(QString::number(pid)) : QVariant(cpuText);
        return {};
    }
};

} // namespace

// A table of 1,000 processes sorted by CPU, each tick 30 rows changing, 5 leaving and 5 arriving:
// range 0 the model and sorted proxy only, range 1 with the visible rows painted.
static void BM_ListTableTick(benchmark::State& state) {
    KeyedRowsModel<Row> model;
    ListTable table;
    table.setSourceModel(&model);
    table.sortByColumn(2, Qt::DescendingOrder);
    table.resize(900, 600);
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.show();
    std::vector<Row> rows;
    for (int i = 0; i < 1000; ++i) rows.push_back({1000 + i, QStringLiteral("process-%1").arg(i), 0.001 * i, QString::number(0.1 * i)});
    model.setRows(rows);
    QApplication::processEvents();
    QImage image = canvas(table.size(), table.devicePixelRatioF());
    int tick = 0, next = 5000;
    for (auto _ : state) {
        state.PauseTiming();
        ++tick;
        for (int k = 0; k < 30; ++k) {
            Row& r = rows[static_cast<size_t>((tick * 37 + k * 31) % static_cast<int>(rows.size()))];
            r.cpu = wave(tick, k);
            r.cpuText = QString::number(r.cpu, 'f', 1);
        }
        rows.erase(rows.begin(), rows.begin() + 5);
        for (int k = 0; k < 5; ++k) rows.push_back({next++, QStringLiteral("new"), 0.2, QStringLiteral("0.2")});
        std::vector<Row> copy = rows;
        state.ResumeTiming();
        model.setRows(std::move(copy));
        if (state.range(0) == 1) paint(table, image);
    }
}
BENCHMARK(BM_ListTableTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
