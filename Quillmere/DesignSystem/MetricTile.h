#pragma once

#include <optional>
#include <span>
#include <string>

#include <QWidget>

#include "DesignSystem/SurfaceButton.h"
#include "DesignSystem/Tone.h"

class QLabel;

namespace quillmere {

class IconChip;
class Label;
class Sparkline;
class UsageBar;

// A clickable tile of one area of the machine: icon, title, a large figure with a caption (and,
// in the full form, a detail line), and a sparkline of recent values or a usage bar. It draws what
// it is given and formats nothing.
class MetricTile : public SurfaceButton {
    Q_OBJECT
public:
    struct Data {
        QString title;
        std::string symbol;
        QString value;
        std::optional<QString> caption;
        std::optional<QString> detail; // full form only
        Hue hue = Hue::blue;
        std::optional<double> maxValue; // the sparkline's top; none follows the data
        std::optional<double> progress; // a usage bar instead of the sparkline
        QString hint;                   // where a click leads, for the tooltip and accessibility
        // The machine has no source for this area: the caption stands alone where the figure
        // would be, in its own quiet style, with no chart or bar.
        bool absent = false;
        bool operator==(const Data&) const = default;
    };

    MetricTile(const Data& data, bool compact, QWidget* parent = nullptr);

    void setData(const Data& data);
    const Data& data() const { return data_; }
    // The sparkline's values, oldest first; repaints only when they changed.
    void setSeries(std::span<const double> values);
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }

    bool showsSparkline() const;
    bool showsUsageBar() const;
    bool showsFigure() const { return !data_.absent; }
    bool showsDetail() const;
    Label* valueLabel() const { return value_; }
    Label* captionLabel() const { return caption_; }
    Label* detailLabel() const { return detail_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyForm();
    void applyTexts();
    void place();
    void placeFigure();

    Data data_;
    bool compact_;
    IconChip* chip_ = nullptr;
    Label* title_ = nullptr;
    QLabel* chevron_ = nullptr;
    Label* value_ = nullptr;
    Label* caption_ = nullptr;
    Label* detail_ = nullptr;
    Sparkline* sparkline_ = nullptr;
    UsageBar* bar_ = nullptr;
};

} // namespace quillmere
