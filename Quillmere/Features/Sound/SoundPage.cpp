#include "Features/Sound/SoundPage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFrame.h"
#include "Features/Sound/VolumeSlider.h"

namespace quillmere {

namespace {

constexpr int kSymbolFrame = 20;
constexpr int kSliderWidth = 180;
constexpr int kPercentWidth = 44;

} // namespace

SoundRow::SoundRow(const SoundPresenter::Row& row, QWidget* parent) : QWidget(parent), row_(row) {
    line_ = new QHBoxLayout(this);
    line_->setContentsMargins(0, 0, 0, 0);
    line_->setSpacing(8);
    setMinimumHeight(30);
    setSymbol(row.symbol, row.symbolHue);
    name_ = new Label(qs(row.name), Theme::font(TextStyle::body), Foreground::primary, this);
    name_->setSingleLine(true);
    line_->addWidget(name_, 0, Qt::AlignVCenter);
    current_ = new Label(qs(SoundPresenter::kCurrentOutput), Theme::font(TextStyle::caption), Foreground::secondary, this);
    line_->addWidget(current_, 0, Qt::AlignVCenter);
    line_->addStretch(1);
    slider_ = new VolumeSlider(this);
    slider_->setRange(0, SoundPresenter::kSliderSteps);
    slider_->setPageStep(SoundPresenter::kSliderSteps / 20);
    slider_->setSingleStep(SoundPresenter::kSliderSteps / 100);
    slider_->setFixedWidth(kSliderWidth);
    slider_->setAccessibleName(qs(row.name));
    line_->addWidget(slider_, 0, Qt::AlignVCenter);
    percent_ = new Label(QString(), Theme::font(TextStyle::body), Foreground::primary, this);
    percent_->setFixedWidth(kPercentWidth);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line_->addWidget(percent_, 0, Qt::AlignVCenter);
    noVolume_ = new Label(qs(SoundPresenter::kNoVolumeControl), Theme::font(TextStyle::caption), Foreground::secondary, this);
    line_->addWidget(noVolume_, 0, Qt::AlignVCenter);

    // Only the user's own changes reach these: the page sets values with signals blocked.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        if (slider_->isSliderDown()) movedWhileHeld_ = true;
        emit moved(row_.id, position);
    });
    connect(slider_, &QSlider::sliderPressed, this, [this] {
        movedWhileHeld_ = false;
        emit pressed(row_.id);
    });
    connect(slider_, &QSlider::sliderReleased, this,
            [this] { emit released(row_.id, slider_->value(), std::exchange(movedWhileHeld_, false)); });

    setRow(row);
}

void SoundRow::setSymbol(const std::string& symbol, Hue hue) {
    auto* label = Symbols::themedLabel(symbol, [hue] { return Theme::shared().figure(hue); }, 16, this);
    label->setFixedWidth(kSymbolFrame);
    label->setAlignment(Qt::AlignCenter);
    if (symbol_) {
        delete line_->replaceWidget(symbol_, label); // the old item is ours to free
        symbol_->deleteLater();
    } else {
        line_->addWidget(label, 0, Qt::AlignVCenter);
    }
    symbol_ = label;
}

void SoundRow::setRow(const SoundPresenter::Row& row) {
    if (row.symbol != row_.symbol || row.symbolHue != row_.symbolHue) setSymbol(row.symbol, row.symbolHue);
    name_->setTextIfChanged(qs(row.name));
    Accessibility::setName(slider_, qs(row.name));
    current_->setVisible(row.isDefault);
    slider_->setVisible(row.slider.has_value());
    percent_->setVisible(row.slider.has_value());
    noVolume_->setVisible(!row.slider.has_value());
    if (row.slider && slider_->value() != *row.slider) {
        const QSignalBlocker quiet(slider_); // a value shown is not a value to write
        slider_->setValue(*row.slider);
    }
    percent_->setTextIfChanged(qs(row.percent));
    row_ = row;
}

SoundPage::SoundPage(AppModel& model, std::string pactl, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::audio), pageHeader(Page::audio),
                   {.subtitle = qs(SoundPresenter::kSubtitle), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model), pactl_(std::move(pactl)),
      rows_({.key = [](const SoundPresenter::Row& r) { return std::to_string(r.id); },
             .make = [this](const SoundPresenter::Row& r) { return makeRow(r); },
             .update = [](SoundRow& row, const SoundPresenter::Row& r) { row.setRow(r); },
             .remove =
                 [this](SoundRow* row) {
                     column_->removeWidget(row);
                     row->deleteLater();
                 }}) {
    auto* card = new Card(qs(SoundPresenter::kCardTitle), std::string(SoundPresenter::kCardSymbol), nullptr, true, this);
    list_ = new QWidget(card);
    column_ = new QVBoxLayout(list_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    card->addContent(list_);
    empty_ = new EmptyState(QString(), "speaker.wave.2", qs(SoundPresenter::kEmpty), EmptyState::Ground::card, card);
    empty_->hide();
    card->addContent(empty_);
    addCard(card);
    // Like every page, it says so until the first sample, though it asks the sound server itself.
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
    flush_ = new QTimer(this);
    flush_->setSingleShot(true);
    connect(flush_, &QTimer::timeout, this, [this] {
        for (auto& [id, throttle] : throttles_)
            if (auto value = throttle.flush()) write(id, *value);
        flushLater();
    });
}

bool SoundPage::showsEmpty() const { return !empty_->isHidden(); }

void SoundPage::refresh() { setHasFirstSample(model_.hasFirstSample()); }

void SoundPage::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    if (poll_) return;
    poll_ = new QTimer(this);
    poll_->setInterval(kPollInterval);
    poll_->setTimerType(Qt::PreciseTimer);
    connect(poll_, &QTimer::timeout, this, &SoundPage::read);
    poll_->start();
    read();
}

void SoundPage::hideEvent(QHideEvent* event) {
    delete poll_;
    poll_ = nullptr;
    PageScaffold::hideEvent(event);
}

void SoundPage::read() {
    // One read at a time: a server that hangs until pactl's limit must not pile reads up on the
    // worker. A read asked meanwhile is made when the one out there answers.
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    model_.post(this, [pactl = pactl_] { return AudioDevices::outputs(pactl); },
                [this, asked = ++generation_](std::vector<AudioDevice> devices) {
                    reading_ = false;
                    if (asked == generation_) answer(std::move(devices)); // a write since outdates it
                    if (std::exchange(readAgain_, false)) read();
                });
}

void SoundPage::answer(std::vector<AudioDevice> devices) {
    devices_ = SoundPresenter::merge(std::move(devices), devices_, held_);
    answered_ = true;
    apply();
}

void SoundPage::apply() {
    const auto view = SoundPresenter::present(devices_);
    empty_->setVisible(answered_ && view.empty);
    list_->setVisible(!view.empty);
    // Another set of devices builds the rows again in the server's order; a slider held then is
    // gone, and with it the hold.
    if (rows_.sync(view.rows) == KeyedWidgets<SoundPresenter::Row, SoundRow>::Change::rebuilt) held_.reset();
    std::erase_if(throttles_, [&](const auto& entry) {
        return std::none_of(view.rows.begin(), view.rows.end(), [&](const auto& r) { return r.id == entry.first; });
    });
}

SoundRow* SoundPage::makeRow(const SoundPresenter::Row& r) {
    auto* row = new SoundRow(r, list_);
    connect(row, &SoundRow::pressed, this, [this](uint32_t id) {
        held_ = id;
        throttles_[id].press();
    });
    connect(row, &SoundRow::moved, this, &SoundPage::onMoved);
    connect(row, &SoundRow::released, this, &SoundPage::onReleased);
    column_->addWidget(row);
    return row;
}

void SoundPage::onMoved(uint32_t id, int position) {
    const double volume = SoundPresenter::volumeAt(position);
    devices_ = SoundPresenter::withVolume(std::move(devices_), id, volume);
    apply(); // the percent follows at once
    if (auto value = throttles_[id].change(volume)) write(id, *value);
    flushLater();
}

void SoundPage::onReleased(uint32_t id, int position, bool moved) {
    held_.reset();
    // A press and release without a move writes nothing: an amplified volume stays as it is.
    if (!moved) return;
    if (auto value = throttles_[id].release(SoundPresenter::volumeAt(position))) write(id, *value);
}

void SoundPage::write(uint32_t id, double volume) {
    ++generation_; // a read asked before this write would show the old volume
    // In order with the reads: one asked after this write sees it. A refusal is not reported; the
    // next read shows the volume the device really has.
    model_.post([pactl = pactl_, id, volume] { AudioDevices::setVolume(id, volume, pactl); });
}

void SoundPage::flushLater() {
    std::optional<double> soonest;
    for (const auto& [id, throttle] : throttles_)
        if (auto wait = throttle.pendingIn(); wait && (!soonest || *wait < *soonest)) soonest = wait;
    if (!soonest) return;
    flush_->start(static_cast<int>(std::ceil(*soonest * 1000)));
}

} // namespace quillmere

#include "moc_SoundPage.cpp"
