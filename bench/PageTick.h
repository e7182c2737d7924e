#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "App/AppModel.h"

namespace quillmere::bench {

// One tick of a page over the model, by the benchmark's argument: 0 the model's apply() with the
// page built but hidden; 1 shown and refreshing; 2 and repainting what the tick changed (through
// the window's backing store); 3 and painting the whole page, an upper bound. `next` makes the
// tick's snapshot, outside the timing. The page is sized as the page area of a 1240 × 800 window.
template <typename Next>
void pageTick(benchmark::State& state, QWidget& page, AppModel& model, Next next) {
    const int mode = static_cast<int>(state.range(0));
    page.resize(1000, 760);
    if (mode > 0) page.show();
    QApplication::processEvents();
    QImage image(page.size() * page.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(page.devicePixelRatioF());
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<const SystemSnapshot> snapshot = next();
        state.ResumeTiming();
        model.apply(std::move(snapshot)); // a hidden page only notes that it is stale
        if (mode == 2) QApplication::processEvents();
        if (mode == 3) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            page.render(&painter);
        }
    }
    model.settleWorker(30);
}

} // namespace quillmere::bench
