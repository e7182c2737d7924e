/*
 * Exercises SoundPage through the pactl command it is given, which belongs either to a test
 * PulseAudio server or to a small shell script with fixed answers. Reads finish asynchronously, so
 * a test waits for the rows before it indexes them, and settles the model's worker before it looks
 * for the absence of a write or counts calls. The last test needs no server: it renders a
 * VolumeSlider and measures contrast in the pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QImage>
#include <QSlider>

#include "App/AppModel.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Sound/SoundPage.h"
#include "Features/Sound/VolumeSlider.h"
#include "Platform/Linux/FileRead.h"
#include "support/EventLoop.h"
#include "support/ModelOptions.h"
#include "support/PulseAudioServer.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// Members are destroyed in reverse order: server, model, directory. The destructor body comes
// before all of them, so the worker is settled while the server can still answer.
struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
    test::PulseAudioServer server{{{.name = "desk", .description = "Desk Speakers"}, {.name = "hdmi", .description = "HDMI"}},
                                  "desk"};

    ~Fixture() { model->settleWorker(10); }

    std::unique_ptr<SoundPage> shown() {
        auto page = std::make_unique<SoundPage>(*model, server.pactl());
        page->resize(1000, 700);
        page->show();
        return page;
    }
    // The raw volume of a sink's first channel, as pactl reports it ("Volume: front-left: 98304 / 150% / …").
    std::string volume(const std::string& sink) {
        const std::string text = server.ask({"get-sink-volume", sink});
        const auto start = text.find("front-left: ");
        // A reply in another form is returned whole, so that the failing comparison prints what
        // pactl said.
        if (start == std::string::npos) return text;
        // 12 is the length of "front-left: ". The number runs from there to the next space, giving
        // "98304" in the example above.
        const auto from = start + 12;
        return text.substr(from, text.find(' ', from) - from);
    }
};

// Indexes without a check, so the row must already have arrived.
QString percent(const SoundPage& page, size_t row) { return page.rows()[row]->percentLabel()->text(); }

} // namespace

TEST(SoundPage, ShowsTheServersOutputsAndPollsOnlyWhileShown) {
    Fixture f;
    if (!f.server.problem().empty()) GTEST_SKIP() << f.server.problem();
    // Raw volumes count 65536 as 100 %, so 98304 is 1.5 times that.
    f.server.ask({"set-sink-volume", "hdmi", "98304"}); // amplified to 150 %

    SoundPage hidden(*f.model, f.server.pactl());
    EXPECT_FALSE(hidden.isPolling());
    EXPECT_FALSE(hidden.showsEmpty()) << "nothing is said before the server answered";

    auto page = f.shown();
    EXPECT_TRUE(page->isPolling());
    ASSERT_TRUE(test::waitFor([&] { return page->rows().size() == 2; }));
    const auto& desk = page->rows()[0]->row();
    EXPECT_EQ(desk.name, "Desk Speakers");
    EXPECT_TRUE(desk.isDefault);
    EXPECT_EQ(desk.symbol, "speaker.wave.2.fill");
    EXPECT_EQ(percent(*page, 0), QStringLiteral("100%"));
    EXPECT_FALSE(page->rows()[1]->row().isDefault);
    EXPECT_EQ(percent(*page, 1), QStringLiteral("150%"));
    // The slider ends at 1000, which stands for 100 %, so an amplified sink sits at the end while
    // its label tells the real level.
    EXPECT_EQ(page->rows()[1]->slider()->value(), 1000);
    EXPECT_FALSE(page->showsEmpty());
    EXPECT_EQ(f.model->demand().pages, (std::set<std::string>{"audio"}));

    // Shown is not moved: the amplified volume stays, and pressing without moving writes nothing.
    QSlider* slider = page->rows()[1]->slider();
    // setSliderDown makes Qt emit the pressed and released signals without a change of value, as a
    // click on the handle does.
    slider->setSliderDown(true);
    slider->setSliderDown(false);
    f.model->settleWorker(10);
    // Writing the slider's own position, 1000, would have pulled the sink down to 65536.
    EXPECT_EQ(f.volume("hdmi"), "98304");

    // A change from outside shows at the next poll, without the test asking.
    f.server.ask({"set-sink-volume", "desk", "19661"});
    // 19661 is 30 % of 65536, rounded up from 19660.8.
    EXPECT_TRUE(test::waitFor([&] { return percent(*page, 0) == QStringLiteral("30%"); }))
        << percent(*page, 0).toStdString();

    page->hide();
    EXPECT_FALSE(page->isPolling());
}

TEST(SoundPage, ADragWritesPacedAndAHeldSliderIgnoresPolls) {
    Fixture f;
    if (!f.server.problem().empty()) GTEST_SKIP() << f.server.problem();
    auto page = f.shown();
    ASSERT_TRUE(test::waitFor([&] { return page->rows().size() == 2; }));
    QSlider* slider = page->rows()[0]->slider();

    slider->setSliderDown(true);
    // Fifty changes, from 99 % down to 50 %, with no event loop in between, so no timer can fire
    // during the drag.
    for (int position = 990; position >= 500; position -= 10) slider->setValue(position);
    EXPECT_EQ(percent(*page, 0), QStringLiteral("50%")) << "the row follows the slider at once";
    f.model->settleWorker(10);
    // 32768 is 50 %, the last position. It must still be waiting at this point.
    EXPECT_NE(f.volume("desk"), "32768") << "fifty changes in no time: only the first went out so far";

    // Held: a poll moves the other row but not this one.
    f.server.ask({"set-sink-volume", "desk", "65536"});
    f.server.ask({"set-sink-volume", "hdmi", "13107"});
    page->read();
    // The other row reaching 20 % proves that the poll has been applied. Only then do the next
    // checks show that the held row ignored it, and not that it had yet to arrive.
    ASSERT_TRUE(test::waitFor([&] { return percent(*page, 1) == QStringLiteral("20%"); }));
    EXPECT_EQ(slider->value(), 500);
    EXPECT_EQ(percent(*page, 0), QStringLiteral("50%"));

    slider->setSliderDown(false);
    // The release sends the final 50 % even though the sink was set to 65536 in the meantime.
    EXPECT_TRUE(test::waitFor([&] { return f.volume("desk") == "32768"; })) << f.volume("desk");
    // Reads again now that the slider is free, so the row has to agree with what the server holds.
    page->read();
    EXPECT_TRUE(test::waitFor([&] { return percent(*page, 0) == QStringLiteral("50%") && slider->value() == 500; }));
}

TEST(SoundPage, WithoutAServerSaysSo) {
    Fixture f;
    // Stopped before the page opens, so even its first read finds no server.
    f.server.stop();
    auto page = f.shown();
    ASSERT_TRUE(test::waitFor([&] { return page->showsEmpty(); }));
    EXPECT_TRUE(page->rows().empty());
}

TEST(SoundPage, ASlowServerGetsOneReadAtATime) {
    test::TempDir dir;
    AppModel model(test::modelOptionsIn(dir));
    // Each run takes a while, as pactl does when the server hangs until its limit.
    const std::string pactl = dir.write("bin/pactl", R"(#!/bin/sh
echo "$1" >> "$(dirname "$0")/calls"
sleep 0.2
case "$1" in
  -f) echo '[{"index":1,"name":"a","description":"Speakers","volume":{"mono":{"value":32768}}}]' ;;
  get-default-sink) echo a ;;
esac
)");
    // The script must be executable, since the page runs it as its pactl.
    std::filesystem::permissions(pactl, std::filesystem::perms::owner_all);
    SoundPage page(model, pactl);
    page.show();
    // Each script run sleeps 0.2 seconds, so these asks pile up behind the read begun by show().
    for (int i = 0; i < 10; ++i) page.read();
    ASSERT_TRUE(test::waitFor([&] { return page.rows().size() == 1; }));
    model.settleWorker(10);
    // Delivering the finished read may start the one that was waiting, hence a second settle
    // before the calls are counted.
    QApplication::processEvents();
    model.settleWorker(10);
    // The read at show, then one for all the asks made while it ran (and perhaps the timer's).
    const std::string calls = FileRead::file(dir / "bin/calls").value_or("");
    // A read makes two calls, the list and the default sink, so 6 allows three reads. Ten separate
    // reads would log 20.
    EXPECT_LE(std::count(calls.begin(), calls.end(), '\n'), 6) << calls;
    EXPECT_EQ(page.rows()[0]->percentLabel()->text(), QStringLiteral("50%"));
}

// A device whose name begins with a right-to-left override would draw itself reversed; it is
// shown with the control neutralised.
TEST(SoundPage, ADeviceNameCannotReverseItself) {
    test::TempDir dir;
    AppModel model(test::modelOptionsIn(dir));
    // The script prints with printf '%s' because some shells' echo would interpret the backslash.
    // The escape has to reach the JSON parser intact.
    const std::string pactl = dir.write("bin/pactl", R"(#!/bin/sh
case "$1" in
  -f) printf '%s\n' '[{"index":1,"name":"a","description":"\u202esrekaepS","volume":{"mono":{"value":65536}}}]' ;;
  get-default-sink) echo a ;;
esac
)");
    std::filesystem::permissions(pactl, std::filesystem::perms::owner_all);
    SoundPage page(model, pactl);
    page.show();
    ASSERT_TRUE(test::waitFor([&] { return page.rows().size() == 1; }));
    EXPECT_EQ(page.rows()[0]->row().name, "\u202esrekaepS") << "the presenter keeps the name";
    // The control is replaced one for one in the label only, so the letters stay in their stored
    // order.
    EXPECT_EQ(page.rows()[0]->nameLabel()->text(), QString::fromUtf8("\uFFFDsrekaepS"));
    model.settleWorker(10);
}

// The level stands out at 3:1 from the rest of the track and from the surface, on every surface
// of both schemes.
TEST(VolumeSlider, TheLevelStandsOutFromWhatIsLeft) {
    for (bool dark : {false, true}) {
        for (const auto& surface : Theme::surfaces(dark)) {
            VolumeSlider slider;
            // Fixes the scheme on the slider itself, so the colours do not depend on the desktop
            // running the test.
            Theme::setFixedScheme(&slider, dark);
            slider.setRange(0, 100);
            slider.setValue(50);
            slider.resize(200, slider.sizeHint().height());
            QImage image(slider.size() * 2, QImage::Format_RGB32);
            image.setDevicePixelRatio(2);
            // Rendering with DrawChildren alone leaves out the window background, so the surface
            // colour stays under the slider as it would on a page.
            image.fill(surface.color);
            slider.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            const int y = image.height() / 2;
            // The image has two pixels per logical one. The samples lie at 40 and 160 of 200, well
            // to either side of the handle at the middle, on the centre line of the track.
            const QColor level = image.pixelColor(2 * 40, y), rest = image.pixelColor(2 * 160, y);
            const std::string what = std::string(dark ? "dark " : "light ") + surface.name;
            EXPECT_GE(Theme::contrast(level, rest), 3.0) << what;
            EXPECT_GE(Theme::contrast(level, surface.color), 3.0) << what;
        }
    }
}
