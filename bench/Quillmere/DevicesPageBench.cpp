// What a tick costs the devices page on the main thread, and what a poll's answer costs the sound
// page: the presenters alone; the model's apply() with the devices page built but hidden, then
// shown and refreshing on it, then with the repaint the tick causes. Offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "App/AppModel.h"
#include "BusyMachine.h"
#include "Features/Devices/DevicesPage.h"
#include "Features/Devices/DevicesPresenter.h"
#include "Features/Sound/SoundPresenter.h"
#include "support/ModelOptions.h"
#include "WidgetBenchMain.h"

using namespace quillmere;

namespace {

// Six paired devices, two of them draining a little on every Bluetooth reading.
std::vector<BluetoothDevice> devices(int tick) {
    std::vector<BluetoothDevice> out = {
        {.name = "Studio Headphones", .address = "AC:80:0A:11:22:33", .kind = "Headphones", .connected = true,
         .battery = 80 - tick % 60},
        {.name = "Desk Keyboard", .address = "10:00:00:00:00:01", .kind = "Keyboard", .connected = true},
        {.name = "Travel Mouse", .address = "20:00:00:00:00:02", .kind = "Mouse", .connected = true,
         .battery = 40 - tick % 30},
        {.name = "Trackpad", .address = "30:00:00:00:00:03", .kind = "Trackpad", .connected = false, .battery = 90},
        {.name = "Speaker Box", .address = "40:00:00:00:00:04", .kind = "Speaker", .connected = false},
        {.name = "Pad", .address = "50:00:00:00:00:05", .kind = "Gamepad", .connected = false, .battery = 15},
    };
    return out;
}

std::string fixedTime(Date) { return "12:00"; }

} // namespace

static void BM_DevicesPresenter(benchmark::State& state) {
    SystemSnapshot s;
    s.bluetooth = devices(0);
    s.bluetoothUpdated = 1'800'000'000;
    for (auto _ : state) {
        auto view = DevicesPresenter::present(s, fixedTime);
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_DevicesPresenter)->Unit(benchmark::kMicrosecond);

static void BM_SoundPresenter(benchmark::State& state) {
    const std::vector<AudioDevice> outputs = {{.id = 0, .name = "Built-in Speakers", .isDefault = true, .volume = 0.65},
                                              {.id = 1, .name = "HDMI Monitor", .volume = 1.5},
                                              {.id = 2, .name = "Headphones", .volume = 0.3}};
    for (auto _ : state) {
        auto merged = SoundPresenter::merge(outputs, outputs, 1);
        auto view = SoundPresenter::present(merged);
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_SoundPresenter)->Unit(benchmark::kMicrosecond);

// page 0: apply() with the page built but hidden; 1: shown, refreshing; 2: and repainting what
// changed. The Bluetooth list changes on one tick in five, as the slower reading comes in.
static void BM_DevicesTick(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    test::TempDir dir;
    AppModel model(test::modelOptionsIn(dir));
    model.setWindowVisible(true);
    bench::BusyMachine machine{50};
    DevicesPage page(model);
    page.resize(1000, 760);
    if (mode > 0) page.show();
    QApplication::processEvents();
    int bluetoothTick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SystemSnapshot s = machine.next();
        if (machine.tick % 5 == 0) ++bluetoothTick;
        s.bluetooth = devices(bluetoothTick);
        s.bluetoothUpdated = 1'800'000'000 + 10.0 * bluetoothTick;
        auto shared = std::make_shared<const SystemSnapshot>(std::move(s));
        state.ResumeTiming();
        model.apply(std::move(shared));
        if (mode == 2) QApplication::processEvents();
    }
    model.settleWorker(30);
}
BENCHMARK(BM_DevicesTick)->ArgName("page")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
