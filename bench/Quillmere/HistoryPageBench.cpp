// What the history page costs on the main thread over thirty days of rows (a day of minute rows,
// six of quarter hours, the rest hourly, as the store keeps them): the presenter, the chart cards
// taking a new range and painting it, and the three exports. The page never reacts to a tick, so
// these are costs per load or per export, not per tick. Offscreen, at the screen's pixel ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "Features/History/HistoryCSV.h"
#include "Features/History/HistoryChartCard.h"
#include "Features/History/HistoryImage.h"
#include "Features/History/HistoryPresenter.h"
#include "WidgetBenchMain.h"

using namespace quillmere;
namespace P = HistoryPresenter;

namespace {

std::vector<SystemRow> thirtyDays(int64_t shift = 0) {
    std::vector<SystemRow> rows;
    const int64_t end = 1'800'000'000 + shift;
    auto add = [&](int64_t from, int64_t to, int64_t res) {
        for (int64_t t = from; t < to; t += res) {
            const double wave = 0.5 + 0.5 * std::sin(static_cast<double>(t) / 20'000.0);
            rows.push_back({.bucket = t, .res = res, .cpu = 0.1 + 0.6 * wave, .memUsed = 6e9 + 4e9 * wave,
                            .swapUsed = 1e8, .pressure = 20 + 40 * wave, .gpu = 0.3 * wave,
                            .diskRead = 1e5 * res, .diskWrite = 3e5 * wave * res, .netIn = 8e5 * wave * res,
                            .netOut = 1e5 * res, .batteryPct = 30 + 60 * wave, .powerW = 12, .cpuTemp = 45 + 30 * wave,
                            .fanRPM = 2000});
        }
    };
    add(end - 30 * 86400, end - 7 * 86400, 3600);
    add(end - 7 * 86400, end - 86400, 900);
    add(end - 86400, end, 60);
    return rows;
}

HistoryState loaded(const std::vector<SystemRow>& rows) {
    HistoryState state;
    const uint64_t asked = state.load(HistoryRange::days30);
    state.setRows(asked, rows);
    std::vector<AppUsageSummary> top;
    for (int i = 0; i < 100; ++i)
        top.push_back({.appKey = "exe:app" + std::to_string(i), .name = "App " + std::to_string(i),
                       .avgCPU = 0.5 / (i + 1), .peakMemory = 1e9});
    state.setTop(asked, std::move(top));
    state.setEarliest(asked, rows.front().date());
    state.setSize(asked, 40'000'000);
    return state;
}

} // namespace

static void BM_HistoryPresenter(benchmark::State& state) {
    const HistoryState history = loaded(thirtyDays());
    const P::Settings settings{.retentionDays = 30, .rateUnit = RateUnit::bytes, .date = [](Date) { return std::string("x"); }};
    for (auto _ : state) benchmark::DoNotOptimize(P::present(history, settings));
    state.counters["rows"] = static_cast<double>(history.rows().size());
}
BENCHMARK(BM_HistoryPresenter)->Unit(benchmark::kMicrosecond);

// Eight chart cards in the page's two columns taking another range's rows, then painted whole.
static void BM_HistoryChartsNewRange(benchmark::State& state) {
    const auto a = P::charts(thirtyDays(), RateUnit::bytes);
    const auto b = P::charts(thirtyDays(3600), RateUnit::bytes);
    QWidget grid;
    auto* column = new QVBoxLayout(&grid);
    std::vector<HistoryChartCard*> cards;
    for (const auto& chart : a) {
        cards.push_back(new HistoryChartCard(chart, &grid));
        column->addWidget(cards.back());
    }
    grid.resize(490, 8 * 210); // a half-width card of a 1240 × 800 window, one under another
    grid.show();
    QImage image(grid.size() * grid.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(grid.devicePixelRatioF());
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        for (size_t i = 0; i < cards.size(); ++i) cards[i]->setChart(flip ? b[i] : a[i]);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        grid.render(&painter);
    }
}
BENCHMARK(BM_HistoryChartsNewRange)->Unit(benchmark::kMillisecond);

static void BM_HistoryCSV(benchmark::State& state) {
    const auto rows = thirtyDays();
    for (auto _ : state) benchmark::DoNotOptimize(historyCSV(rows));
}
BENCHMARK(BM_HistoryCSV)->Unit(benchmark::kMicrosecond);

// The picture built and drawn at twice the size (0), also encoded as PNG (1), or written as a
// PDF page (2).
static void BM_HistoryImage(benchmark::State& state) {
    const int64_t kind = state.range(0);
    const auto charts = P::charts(thirtyDays(), RateUnit::bytes);
    size_t bytes = 0;
    for (auto _ : state) {
        HistoryImage image(P::heading(HistoryRange::days30), charts);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        if (kind == 0) benchmark::DoNotOptimize(image.image());
        if (kind == 1) image.image().save(&out, "PNG");
        if (kind == 2) image.writePDF(&out);
        bytes = static_cast<size_t>(out.size());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HistoryImage)->DenseRange(0, 2)->ArgName("kind")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
