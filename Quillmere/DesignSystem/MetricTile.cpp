#include "DesignSystem/MetricTile.h"

#include <algorithm>

#include <QLabel>

#include "DesignSystem/Bars.h"
#include "DesignSystem/Charts/Sparkline.h"
#include "DesignSystem/IconChip.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr double kRadius = 16;

struct Form {
    int padX, padY, chip, headerGap, valuePixels;
    TextStyle captionStyle;
};

// The compact form trims its vertical padding so a tile at the grid's 96 px floor still holds its
// header, figure and caption.
constexpr Form kCompact{12, 10, 26, 8, 24, TextStyle::caption};
constexpr Form kFull{16, 16, 32, 10, 30, TextStyle::callout};

const Form& form(bool compact) { return compact ? kCompact : kFull; }

QString orSpace(const std::optional<QString>& text) { return text ? *text : QStringLiteral(" "); }

} // namespace

MetricTile::MetricTile(const Data& data, bool compact, QWidget* parent)
    : SurfaceButton(GlassShape::rounded(kRadius), std::nullopt, parent), data_(data), compact_(compact) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    title_ = new Label(data.title, Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, this);
    title_->setSingleLine(true);
    chevron_ = Symbols::themedLabel("chevron.right", [] { return Theme::shared().tertiary(); }, 10, this);
    chevron_->setFixedSize(10, 10);
    value_ = new Label(data.value, Theme::systemFont(30, QFont::DemiBold), Foreground::primary, this);
    value_->setSingleLine(true, 0.55);
    caption_ = new Label(orSpace(data.caption), Theme::font(TextStyle::callout), Foreground::secondary, this);
    caption_->setSingleLine(true, 0.8);
    detail_ = new Label(data.detail.value_or(QString()), Theme::font(TextStyle::caption), Foreground::tertiary, this);
    detail_->setSingleLine(true, 0.8);
    sparkline_ = new Sparkline(data.hue, data.maxValue, true, 1.5, this);
    bar_ = new UsageBar(data.progress.value_or(0), data.hue, 6, this);
    // Clicks and hover belong to the tile as a whole.
    for (QWidget* child : std::initializer_list<QWidget*>{title_, chevron_, value_, caption_, detail_, sparkline_, bar_})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    applyForm();
    applyTexts();
}

void MetricTile::setData(const Data& data) {
    if (data == data_) return;
    const bool restyle = data.symbol != data_.symbol || data.hue != data_.hue;
    data_ = data;
    sparkline_->setMaxValue(data_.maxValue);
    sparkline_->setHue(data_.hue);
    bar_->setHue(data_.hue);
    if (restyle) chip_->setSymbol(data_.symbol, data_.hue);
    applyTexts();
    place();
}

void MetricTile::setSeries(std::span<const double> values) { sparkline_->setValues(values); }

void MetricTile::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    applyForm();
    place();
}

bool MetricTile::showsSparkline() const { return !data_.progress.has_value(); }
bool MetricTile::showsUsageBar() const { return data_.progress.has_value(); }
bool MetricTile::showsDetail() const { return !detail_->isHidden(); }

void MetricTile::applyForm() {
    const Form& f = form(compact_);
    delete chip_;
    chip_ = new IconChip(data_.symbol, data_.hue, f.chip, this);
    chip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chip_->show();
    value_->setFont(Theme::systemFont(f.valuePixels, QFont::DemiBold));
    caption_->setFont(Theme::font(f.captionStyle));
    bar_->setFixedHeight(compact_ ? 5 : 6);
}

void MetricTile::applyTexts() {
    title_->setTextIfChanged(data_.title);
    value_->setTextIfChanged(data_.value);
    caption_->setTextIfChanged(orSpace(data_.caption));
    detail_->setTextIfChanged(data_.detail.value_or(QString()));
    if (data_.progress) bar_->setFraction(*data_.progress);
    QString name = data_.title + QStringLiteral(", ") + data_.value;
    if (data_.caption) name += QStringLiteral(", ") + *data_.caption;
    setAccessibleName(name);
    setAccessibleDescription(data_.hint);
    setPlainToolTip(this, data_.hint);
}

// Fixed positions rather than layouts: the arithmetic is simple, and a tick that changes only a
// figure never relayouts the tile.
void MetricTile::place() {
    const Form& f = form(compact_);
    const int w = width(), h = height();
    const int inner = std::max(0, w - 2 * f.padX);

    chip_->move(f.padX, f.padY);
    const int chevronX = w - f.padX - chevron_->width();
    chevron_->move(chevronX, f.padY + (f.chip - chevron_->height()) / 2);
    const int titleX = f.padX + f.chip + f.headerGap;
    const int titleH = title_->sizeHint().height();
    title_->setGeometry(titleX, f.padY + (f.chip - titleH) / 2, std::max(0, chevronX - 6 - titleX), titleH);

    const int valueH = value_->sizeHint().height();
    const int captionH = caption_->sizeHint().height();
    const bool bar = data_.progress.has_value();
    sparkline_->setVisible(!bar);
    bar_->setVisible(bar);

    if (compact_) {
        detail_->hide();
        const int rowH = valueH + 1 + captionH;
        // The figure sits on the tile's bottom edge, so a tile taller than its content keeps the
        // room between header and figure rather than under the figure.
        const int top = std::max(f.padY + f.chip + 4, h - f.padY - rowH);
        // The chart (or bar) stands beside the figure; the caption below runs the whole width,
        // as captions such as the disk's rates need it.
        const int chartW = std::clamp(inner / 3, 40, 90);
        const int chartX = f.padX + inner - chartW;
        value_->setGeometry(f.padX, top, std::max(0, inner - chartW - 8), valueH);
        caption_->setGeometry(f.padX, top + valueH + 1, inner, captionH);
        if (bar) {
            bar_->setGeometry(chartX, top + valueH - 5 - valueH / 4, chartW, 5);
        } else {
            const int chartH = std::clamp(valueH, 28, 34);
            sparkline_->setGeometry(chartX, top + valueH - chartH, chartW, chartH);
        }
        return;
    }

    int y = f.padY + f.chip + 6 + 2;
    value_->setGeometry(f.padX, y, inner, valueH);
    y += valueH + 6;
    caption_->setGeometry(f.padX, y, inner, captionH);
    y += captionH;
    const int detailH = detail_->sizeHint().height();
    const int bottom = h - f.padY;
    // The chart keeps at least 20 px; the detail line gives way first when the tile is short.
    const int chartMin = bar ? 6 + 8 : 20;
    const bool detailFits = data_.detail && y + 6 + detailH + 4 + chartMin <= bottom;
    detail_->setVisible(detailFits);
    if (detailFits) {
        detail_->setGeometry(f.padX, y + 6, inner, detailH);
        y += 6 + detailH;
    }
    if (bar) {
        bar_->setGeometry(f.padX, bottom - 8 - 6, inner, 6);
    } else {
        const int chartH = std::clamp(bottom - (y + 4), 20, 36);
        sparkline_->setGeometry(f.padX, bottom - chartH, inner, chartH);
    }
}

QSize MetricTile::sizeHint() const { return compact_ ? QSize(240, 96) : QSize(240, 190); }
QSize MetricTile::minimumSizeHint() const { return {120, 80}; }

void MetricTile::resizeEvent(QResizeEvent* event) {
    SurfaceButton::resizeEvent(event);
    place();
}

} // namespace quillmere
