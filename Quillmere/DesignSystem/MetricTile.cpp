#include "DesignSystem/MetricTile.h"

#include <algorithm>

#include <QLabel>

#include "DesignSystem/Bars.h"
#include "DesignSystem/Charts/Sparkline.h"
#include "DesignSystem/Clickable.h"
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

constexpr Form kCompact{12, 12, 26, 8, 24, TextStyle::caption};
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

bool MetricTile::showsSparkline() const { return !data_.absent && !data_.progress.has_value(); }
bool MetricTile::showsUsageBar() const { return !data_.absent && data_.progress.has_value(); }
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
    value_->setForeground(figureForeground(data_.value));
    caption_->setTextIfChanged(orSpace(data_.caption));
    detail_->setTextIfChanged(data_.detail.value_or(QString()));
    if (data_.progress) bar_->setFraction(*data_.progress);
    QString name = data_.title;
    if (!data_.absent) name += QStringLiteral(", ") + data_.value;
    if (data_.caption) name += QStringLiteral(", ") + *data_.caption;
    Accessibility::setName(this, name);
    Accessibility::setDescription(this, data_.hint);
    setPlainToolTip(this, data_.hint);
}

// Fixed positions rather than layouts: the arithmetic is simple, and a tick that changes only a
// figure never relayouts the tile.
void MetricTile::place() {
    placeFigure();
    // An absent area: its caption takes the figure's place, and nothing else shows.
    value_->setVisible(!data_.absent);
    if (!data_.absent) return;
    const int pad = caption_->x();
    caption_->setGeometry(pad, value_->y(), std::max(0, width() - 2 * pad), caption_->height());
    sparkline_->hide();
    bar_->hide();
    detail_->hide();
}

void MetricTile::placeFigure() {
    const Form& f = form(compact_);
    const int w = width(), h = height();
    const int valueH = value_->sizeHint().height();
    const int captionH = caption_->sizeHint().height();
    const bool bar = data_.progress.has_value();
    sparkline_->setVisible(!bar);
    bar_->setVisible(bar);

    const auto header = [&](int pad) {
        chip_->move(pad, pad);
        const int chevronX = w - pad - chevron_->width();
        chevron_->move(chevronX, pad + (f.chip - chevron_->height()) / 2);
        const int titleX = pad + f.chip + f.headerGap;
        const int titleH = title_->sizeHint().height();
        title_->setGeometry(titleX, pad + (f.chip - titleH) / 2, std::max(0, chevronX - 6 - titleX), titleH);
    };

    if (compact_) {
        // From the top leading corner: the header, then the figure with its caption and the
        // sparkline beside them, then the usage bar across the whole width. A short tile gives
        // up padding before anything else.
        detail_->hide();
        const int chartH = std::clamp(valueH, 28, 34);
        const int figureH = std::max(valueH + 1 + captionH, bar ? 0 : chartH);
        // The padding is what the tallest tile (one with a bar) leaves, so the headers of a row of
        // tiles stay level whether or not each has a bar.
        const int tallest = f.chip + 4 + std::max(valueH + 1 + captionH, chartH) + 4 + 5;
        const int pad = std::clamp((h - tallest) / 2, 6, f.padX);
        const int inner = std::max(0, w - 2 * pad);
        header(pad);
        const int top = pad + f.chip + 4;
        // The sparkline follows the texts 8 px after them and takes 40 to 90 px, giving the texts
        // what they need first; a narrow tile shrinks, then cuts, the texts.
        const int textNeed = std::max(value_->sizeHint().width(), caption_->sizeHint().width());
        const int textW = bar ? inner : std::clamp(textNeed, 0, std::max(0, inner - 8 - 40));
        const int chartW = bar ? 0 : std::clamp(inner - 8 - textW, 40, 90);
        const int textTop = top + figureH - (valueH + 1 + captionH);
        value_->setGeometry(pad, textTop, textW, valueH);
        caption_->setGeometry(pad, textTop + valueH + 1, textW, captionH);
        if (bar) bar_->setGeometry(pad, top + figureH + 4, inner, 5);
        else sparkline_->setGeometry(pad + textW + 8, top + figureH - chartH, chartW, chartH);
        return;
    }

    // The full form keeps every line; when the tile is short its padding and gaps tighten before
    // the chart gives way, and the chart never goes below 14 px.
    const int detailH = data_.detail ? detail_->sizeHint().height() : 0;
    const int barRoom = 6 + 8;
    struct Spacing { int pad, gap; };
    Spacing chosen{};
    int chartH = 0;
    for (const Spacing sp : {Spacing{f.padY, 6}, Spacing{14, 4}, Spacing{12, 3}}) {
        const int used = sp.pad + f.chip + sp.gap + 2 + valueH + sp.gap + captionH + (detailH ? sp.gap + detailH : 0) + 4;
        chosen = sp;
        chartH = std::min(36, h - sp.pad - used);
        if ((bar ? chartH >= barRoom : chartH >= 20)) break;
    }
    const int pad = chosen.pad;
    const int inner = std::max(0, w - 2 * pad);
    header(pad);
    int y = pad + f.chip + chosen.gap + 2;
    value_->setGeometry(pad, y, inner, valueH);
    y += valueH + chosen.gap;
    caption_->setGeometry(pad, y, inner, captionH);
    y += captionH;
    detail_->setVisible(data_.detail.has_value());
    if (data_.detail) {
        detail_->setGeometry(pad, y + chosen.gap, inner, detailH);
        y += chosen.gap + detailH;
    }
    const int bottom = h - pad;
    if (bar) bar_->setGeometry(pad, bottom - 8 - 6, inner, 6);
    else sparkline_->setGeometry(pad, bottom - std::max(14, chartH), inner, std::max(14, chartH));
}

QSize MetricTile::sizeHint() const { return compact_ ? QSize(240, 96) : QSize(240, 190); }
QSize MetricTile::minimumSizeHint() const { return {120, 80}; }

void MetricTile::resizeEvent(QResizeEvent* event) {
    SurfaceButton::resizeEvent(event);
    place();
}

} // namespace quillmere

#include "moc_MetricTile.cpp"
