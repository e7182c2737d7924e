/*
 * Turns an application key into a picture and lays that picture beside a name, a figure and a
 * share bar. A paint asks the pixmap cache first; on a miss the installed source is asked for an
 * icon, and a tile with a letter is drawn when there is no source or its icon is null. The source
 * and the cache are shared by the whole process and carry no lock, so they belong to the GUI
 * thread. The row keeps its last data and passes new data on to its child widgets.
 */
#include "DesignSystem/AppIcon.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "DesignSystem/Bars.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

AppIcon::Source& source() {
    // Created at the first call, so it is ready however early another translation unit installs a
    // source.
    static AppIcon::Source installed;
    return installed;
}

// Rendered icons by key, size, pixel ratio and tint: a table row draws its icon at every repaint,
// and rendering one costs more than the rest of the row. Emptied when it grows past any screenful.
QHash<QString, QPixmap>& rendered() {
    static QHash<QString, QPixmap> cache;
    return cache;
}

} // namespace

void AppIcon::setSource(Source s) {
    source() = std::move(s);
    // Pixmaps made from the former source would otherwise still be found under the same keys.
    // Nothing is repainted here, so icons on screen change at their next paint.
    rendered().clear();
}

AppIcon::AppIcon(std::string key, int size, QWidget* parent) : QWidget(parent), key_(std::move(key)), size_(size) {
    setFixedSize(size, size);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void AppIcon::setKey(std::string key) {
    if (key == key_) return;
    key_ = std::move(key);
    update();
}

void AppIcon::paintPlaceholder(QPainter& p, const QRectF& rect, const std::string& key) {
    static constexpr Hue hues[] = {Hue::blue, Hue::indigo, Hue::teal, Hue::orange, Hue::pink, Hue::green, Hue::purple, Hue::cyan};
    // One key gets one colour for the whole run: a hash of 13 gives 13 % 8 = 5, green. std::hash
    // promises no equal values between runs, so the colour must not be stored.
    const size_t pick = std::hash<std::string>{}(key) % std::size(hues);
    // The letter comes from the last path component without its extension ("org.gnome.Foo.desktop" → F).
    // A program's key is "exe:" + its name, whose dots are no reverse-DNS parts.
    QString name = qs(key);
    // "exe:python3.11" becomes "python3.11" and shows P; split at its dots as the other branch
    // does, it would end as "11" and show 1.
    if (name.startsWith(QStringLiteral("exe:"))) {
        name = name.mid(4).section(QLatin1Char('/'), -1);
    } else {
        name = name.section(QLatin1Char('/'), -1);
        // Goes before the split at dots, or the last part of each such name would be "desktop" and
        // its letter D.
        if (name.endsWith(QStringLiteral(".desktop"))) name.chop(8);
        name = name.section(QLatin1Char('.'), -1);
    }
    // An empty key, or one that ends in a slash, leaves no name to take a letter from.
    const QString letter = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    const double r = rect.width() * 0.24;
    tile.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    const QColor base = Theme::color(hues[pick], false);
    gradient.setColorAt(0, base.lighter(115));
    gradient.setColorAt(1, base.darker(110));
    p.fillPath(tile, gradient);
    p.setPen(Qt::white);
    // A 22 px tile gets a 12 px letter (22 * 0.55 = 12.1); at 10 px the product is 5, so the floor
    // of 7 applies.
    p.setFont(Theme::systemFont(std::max(7, static_cast<int>(rect.height() * 0.55)), QFont::DemiBold));
    p.drawText(rect, Qt::AlignCenter, letter);
    p.restore();
}

QPixmap AppIcon::pixmap(const std::string& key, int size, qreal devicePixelRatio) {
    // Whatever changes the pixels has to be part of this id. The primary colour is in it because
    // symbolic icons are tinted with it, so a change of scheme misses the old entries instead of
    // showing them.
    const QString id = QStringLiteral("%1|%2|%3|%4").arg(qdata(key)).arg(size).arg(devicePixelRatio).arg(Theme::shared().primary().rgba());
    if (const auto found = rendered().constFind(id); found != rendered().constEnd()) return *found;
    // Checked before the insert, so the cache holds at most 1025 entries. Pixmaps handed out
    // earlier are copies that share their data and outlive the clearing.
    if (rendered().size() > 1024) rendered().clear();
    QPixmap out = render(key, size, devicePixelRatio);
    rendered().insert(id, out);
    return out;
}

QPixmap AppIcon::render(const std::string& key, int size, qreal devicePixelRatio) {
    if (source()) {
        const QIcon icon = source()(key);
        // A symbolic icon (the system's gear) takes the text colour, so it shows in both schemes.
        if (!icon.isNull()) return Symbols::themedIconPixmap(icon, size, devicePixelRatio, Theme::shared().primary());
    }
    QPixmap out(QSize(size, size) * devicePixelRatio);
    // With the ratio set, the painter works in logical units: size 22 at ratio 2 is a 44 px buffer
    // still drawn as 0 to 22.
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    paintPlaceholder(p, QRectF(0, 0, size, size), key);
    return out;
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), pixmap(key_, size_, devicePixelRatioF()));
}

AppShareRow::AppShareRow(const Data& data, int iconSize, QWidget* parent) : QWidget(parent), data_(data) {
    Accessibility::combine(this);
    const QFont callout = Theme::font(TextStyle::callout);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    icon_ = new AppIcon(data.key, iconSize, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout();
    column->setSpacing(5);
    auto* line = new QHBoxLayout();
    line->setSpacing(6);
    name_ = new Label(data.name, callout, Foreground::primary, this);
    name_->setSingleLine(true);
    line->addWidget(name_, 1);
    detail_ = new Label(data.detail.value_or(QString()), Theme::font(TextStyle::caption), Foreground::tertiary, this);
    // Hidden rather than left out, so that setData() can show it later without rebuilding the row;
    // a hidden label takes no room in the layout.
    detail_->setVisible(data.detail.has_value());
    line->addWidget(detail_);
    line->addSpacing(8);
    value_ = new Label(data.value, callout, Foreground::secondary, this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value_);
    column->addLayout(line);
    bar_ = new UsageBar(data.fraction, data.hue, 4, this);
    column->addWidget(bar_);
    row->addLayout(column, 1);
    setAccessibleName(data.name + QStringLiteral(", ") + data.value);
}

void AppShareRow::setData(const Data& data) {
    if (data == data_) return;
    icon_->setKey(data.key);
    name_->setTextIfChanged(data.name);
    detail_->setTextIfChanged(data.detail.value_or(QString()));
    detail_->setVisible(data.detail.has_value());
    value_->setTextIfChanged(data.value);
    bar_->setFraction(data.fraction);
    bar_->setHue(data.hue);
    Accessibility::setName(this, data.name + QStringLiteral(", ") + data.value);
    // Stored so that the next call is compared with what is now shown.
    data_ = data;
}

} // namespace quillmere

#include "moc_AppIcon.cpp"
