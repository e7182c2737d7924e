#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DesignSystem/KeyedWidgets.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Sound/SoundPresenter.h"
#include "Features/Sound/VolumeThrottle.h"

class QHBoxLayout;
class QLabel;
class QSlider;
class QTimer;
class QVBoxLayout;

namespace quillmere {

class AppModel;
class EmptyState;
class Label;

// One output device: its symbol, name, the default's mark, and a volume slider with the percent,
// or the note that it has none.
class SoundRow : public QWidget {
    Q_OBJECT
public:
    explicit SoundRow(const SoundPresenter::Row& row, QWidget* parent = nullptr);
    void setRow(const SoundPresenter::Row& row);
    const SoundPresenter::Row& row() const { return row_; }
    QSlider* slider() const { return slider_; }
    Label* percentLabel() const { return percent_; }
    Label* nameLabel() const { return name_; }

signals:
    // The user moved the slider (dragging or not) to `position`.
    void moved(uint32_t id, int position);
    void pressed(uint32_t id);
    // Let go; `moved` is true when the slider moved while held.
    void released(uint32_t id, int position, bool moved);

private:
    void setSymbol(const std::string& symbol, Hue hue);

    SoundPresenter::Row row_;
    QHBoxLayout* line_ = nullptr;
    QLabel* symbol_ = nullptr;
    Label* name_ = nullptr;
    Label* current_ = nullptr;
    QSlider* slider_ = nullptr;
    Label* percent_ = nullptr;
    Label* noVolume_ = nullptr;
    bool movedWhileHeld_ = false;
};

// The machine's audio outputs and their volume, read from the sound server at show and every two
// seconds while shown, off the main thread. A slider's writes are paced by a VolumeThrottle, and a
// held slider is not moved by polls.
class SoundPage : public PageScaffold {
    Q_OBJECT
public:
    explicit SoundPage(AppModel& model, std::string pactl = AudioDevices::kPactl, QWidget* parent = nullptr);

    const std::vector<SoundRow*>& rows() const { return rows_.widgets(); }
    bool showsEmpty() const;
    bool isPolling() const { return poll_ != nullptr; }
    // Asks the server now (tests; the timer does this every two seconds).
    void read();

    static constexpr int kPollInterval = 2000; // ms

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void answer(std::vector<AudioDevice> devices);
    void apply();
    SoundRow* makeRow(const SoundPresenter::Row& row);
    void onMoved(uint32_t id, int position);
    void onReleased(uint32_t id, int position, bool moved);
    void write(uint32_t id, double volume);
    void flushLater();

    AppModel& model_;
    std::string pactl_;
    std::vector<AudioDevice> devices_;
    bool answered_ = false; // until the first answer, neither rows nor "No output devices found."
    std::optional<uint32_t> held_;
    std::map<uint32_t, VolumeThrottle> throttles_;
    uint64_t generation_ = 0; // a write outdates every answer asked before it
    bool reading_ = false;
    bool readAgain_ = false;
    QTimer* poll_ = nullptr;  // exists only while shown
    QTimer* flush_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    EmptyState* empty_ = nullptr;
    KeyedWidgets<SoundPresenter::Row, SoundRow> rows_;
};

} // namespace quillmere
