/*
 * Turns symbol names into tinted pixmaps. resolve maps a name to a theme icon and a fallback
 * glyph; pixmap uses the theme icon if the theme has it, otherwise draws the glyph on a
 * transparent image, and then colours either one through its alpha. The icon theme is set up
 * before the first lookup, because lookup results are kept. The static caches have no lock, so
 * calls belong on the GUI thread, as QPixmap does anyway. Icons and labels are built on pixmap,
 * and a label repaints itself when the theme changes.
 */
#include "DesignSystem/Symbols.h"

#include <array>
#include <charconv>
#include <cmath>

#include <QHash>
#include <QLabel>
#include <QPainter>

#include "DesignSystem/Theme.h"

namespace quillmere::Symbols {

namespace {

using G = Glyph;

// Sorted by name for lookup. Theme names are those Adwaita 43 ships.
constexpr std::array kTable = std::to_array<Entry>({
    {"airpods", "audio-headphones-symbolic", G::dot},
    {"airpodspro", "audio-headphones-symbolic", G::dot},
    {"antenna.radiowaves.left.and.right", "", G::radiowaves},
    {"app.badge", "", G::appBadge},
    {"app.dashed", "view-app-grid-symbolic", G::dot},
    {"applelogo", "computer-symbolic", G::dot},
    {"archivebox", "package-x-generic-symbolic", G::shippingbox},
    {"arrow.clockwise", "view-refresh-symbolic", G::dot},
    {"arrow.counterclockwise", "edit-undo-symbolic", G::dot},
    {"arrow.down.app", "folder-download-symbolic", G::dot},
    {"arrow.down.circle", "folder-download-symbolic", G::dot},
    {"arrow.down.circle.fill", "folder-download-symbolic", G::dot},
    {"arrow.left.arrow.right", "", G::arrowsLeftRight},
    {"arrow.right", "", G::arrowRight}, // Adwaita's go-next is a chevron
    {"arrow.triangle.2.circlepath", "emblem-synchronizing-symbolic", G::dot},
    {"arrow.up.arrow.down", "network-transmit-receive-symbolic", G::arrowsLeftRight},
    {"arrow.up.forward.app", "", G::openWindow},
    {"arrow.up.right.square", "go-top-symbolic", G::dot},
    {"arrow.uturn.backward", "edit-undo-symbolic", G::dot},
    {"bell", "preferences-system-notifications-symbolic", G::dot},
    {"bell.badge", "preferences-system-notifications-symbolic", G::dot},
    {"bell.fill", "preferences-system-notifications-symbolic", G::dot},
    {"bolt", "", G::bolt},
    {"bolt.fill", "", G::boltFill},
    {"book.closed", "accessories-dictionary-symbolic", G::dot},
    {"books.vertical", "accessories-dictionary-symbolic", G::dot},
    {"brain", "", G::brain},
    {"camera.viewfinder", "applets-screenshooter-symbolic", G::dot},
    {"chart.bar.xaxis", "", G::chartBar},
    {"chart.line.uptrend.xyaxis", "", G::chartLine},
    {"chart.pie", "", G::chartPie},
    {"checklist", "", G::checklist},
    {"checkmark", "object-select-symbolic", G::checkCircle},
    {"checkmark.circle", "", G::checkCircle},
    {"checkmark.circle.fill", "", G::checkCircleFill},
    {"checkmark.seal", "", G::checkCircle},
    {"chevron.down", "pan-down-symbolic", G::dot},
    {"chevron.left.forwardslash.chevron.right", "", G::code},
    {"chevron.right", "go-next-symbolic", G::dot},
    {"chevron.up", "pan-up-symbolic", G::dot},
    {"circle", "", G::circle},
    {"circle.fill", "", G::circleFill},
    {"clock", "preferences-system-time-symbolic", G::dot},
    {"clock.arrow.circlepath", "document-open-recent-symbolic", G::dot},
    {"clock.badge.exclamationmark", "alarm-symbolic", G::dot},
    {"cpu", "", G::cpu},
    {"cylinder.split.1x2", "", G::cylinder},
    {"desktopcomputer", "computer-symbolic", G::dot},
    {"doc", "text-x-generic-symbolic", G::dot},
    {"doc.badge.ellipsis", "text-x-generic-symbolic", G::dot},
    {"doc.on.doc", "edit-copy-symbolic", G::dot},
    {"doc.plaintext", "text-x-generic-symbolic", G::dot},
    {"doc.text", "x-office-document-symbolic", G::dot},
    {"doc.text.magnifyingglass", "edit-find-symbolic", G::dot},
    {"dock.rectangle", "video-display-symbolic", G::dot},
    {"dot.radiowaves.left.and.right", "bluetooth-symbolic", G::radiowaves},
    {"envelope", "mail-unread-symbolic", G::dot},
    {"exclamationmark.octagon.fill", "", G::octagonExclaim},
    {"exclamationmark.triangle", "dialog-warning-symbolic", G::triangleExclaim},
    {"exclamationmark.triangle.fill", "", G::triangleExclaim},
    {"externaldrive", "drive-removable-media-symbolic", G::cylinder},
    {"externaldrive.badge.plus", "drive-removable-media-symbolic", G::cylinder},
    {"externaldrive.fill", "drive-removable-media-symbolic", G::cylinder},
    {"eye", "view-reveal-symbolic", G::dot},
    {"fan", "", G::fan},
    {"film", "video-x-generic-symbolic", G::dot},
    {"folder", "folder-symbolic", G::dot},
    {"folder.badge.gearshape", "folder-templates-symbolic", G::dot},
    {"folder.badge.plus", "folder-new-symbolic", G::dot},
    {"folder.fill", "folder-symbolic", G::dot},
    {"gauge.with.dots.needle.50percent", "", G::gauge50},
    {"gauge.with.dots.needle.67percent", "", G::gauge67},
    {"gearshape", "emblem-system-symbolic", G::dot},
    {"gearshape.2", "preferences-system-symbolic", G::dot},
    {"gearshape.2.fill", "preferences-system-symbolic", G::dot},
    {"gearshape.fill", "emblem-system-symbolic", G::dot},
    {"globe", "", G::globe},
    {"hammer", "applications-engineering-symbolic", G::dot},
    {"hand.raised.fill", "preferences-system-privacy-symbolic", G::dot},
    {"heart.text.square", "emblem-favorite-symbolic", G::ecg},
    {"hourglass", "", G::hourglass},
    {"house", "user-home-symbolic", G::dot},
    {"info.circle", "", G::infoCircle},
    {"info.circle.fill", "", G::infoCircleFill},
    {"internaldrive", "drive-harddisk-symbolic", G::cylinder},
    {"internaldrive.fill", "drive-harddisk-symbolic", G::cylinder},
    {"iphone", "phone-symbolic", G::dot},
    {"iphone.and.arrow.forward", "phone-symbolic", G::dot},
    {"iphone.gen3", "phone-symbolic", G::dot},
    {"iphone.gen3.radiowaves.left.and.right", "phone-symbolic", G::dot},
    {"keyboard", "input-keyboard-symbolic", G::dot},
    {"ladybug.fill", "", G::bug},
    {"laptopcomputer", "computer-symbolic", G::dot},
    {"list.bullet", "view-list-bullet-symbolic", G::checklist},
    {"list.bullet.rectangle", "view-list-symbolic", G::checklist},
    {"lock.shield.fill", "security-high-symbolic", G::dot},
    {"magicmouse", "input-mouse-symbolic", G::dot},
    {"magnifyingglass", "edit-find-symbolic", G::dot},
    {"magnifyingglass.circle", "system-search-symbolic", G::dot},
    {"memorychip", "", G::memorychip},
    {"menubar.dock.rectangle", "user-desktop-symbolic", G::dot},
    {"menubar.rectangle", "focus-top-bar-symbolic", G::dot},
    {"mic.slash.fill", "microphone-disabled-symbolic", G::dot},
    {"minus.circle.fill", "", G::minusCircleFill},
    {"moon.zzz", "weather-clear-night-symbolic", G::dot},
    {"moon.zzz.fill", "weather-clear-night-symbolic", G::dot},
    {"music.note", "audio-x-generic-symbolic", G::dot},
    {"music.note.house", "folder-music-symbolic", G::dot},
    {"network", "network-wireless-symbolic", G::radiowaves},
    {"opticaldiscdrive", "media-optical-cd-symbolic", G::recordCircle},
    {"paintpalette", "applications-graphics-symbolic", G::dot},
    {"person.2.fill", "system-users-symbolic", G::dot},
    {"photo", "image-x-generic-symbolic", G::dot},
    {"photo.on.rectangle", "folder-pictures-symbolic", G::dot},
    {"point.3.connected.trianglepath.dotted", "", G::ports},
    {"power", "system-shutdown-symbolic", G::bolt},
    {"questionmark.circle", "", G::questionCircle},
    {"record.circle", "", G::recordCircle},
    {"rectangle.3.group", "", G::gpu},
    {"rectangle.and.hand.point.up.left", "input-touchpad-symbolic", G::dot},
    {"rectangle.on.rectangle", "x-office-presentation-symbolic", G::dot},
    {"ruler", "", G::ruler},
    {"sensor", "", G::radiowaves},
    {"server.rack", "network-server-symbolic", G::dot},
    {"shippingbox", "", G::shippingbox},
    {"shippingbox.circle", "", G::shippingbox},
    {"slider.horizontal.3", "", G::sliders},
    {"sparkles", "", G::sparkles},
    {"speaker", "audio-speakers-symbolic", G::dot},
    {"speaker.wave.2", "audio-speakers-symbolic", G::dot},
    {"speaker.wave.2.fill", "audio-speakers-symbolic", G::dot},
    {"square.grid.2x2", "view-grid-symbolic", G::treemap},
    {"square.grid.3x3", "view-app-grid-symbolic", G::treemap},
    {"square.grid.3x3.fill", "view-app-grid-symbolic", G::treemap},
    {"square.grid.3x3.square", "", G::treemap},
    {"square.stack", "edit-copy-symbolic", G::dot},
    {"stethoscope", "", G::stethoscope},
    {"tablecells", "x-office-spreadsheet-symbolic", G::dot},
    {"terminal", "utilities-terminal-symbolic", G::code},
    {"textformat", "font-x-generic-symbolic", G::dot},
    {"thermometer", "", G::thermometerMedium},
    {"thermometer.high", "", G::thermometerHigh},
    {"thermometer.medium", "", G::thermometerMedium},
    {"thermometer.sun.fill", "", G::thermometerHigh},
    {"trash", "user-trash-symbolic", G::dot},
    {"trash.fill", "user-trash-symbolic", G::dot},
    {"tray.2", "", G::tray2},
    {"wand.and.stars", "", G::wand},
    {"waveform.path.ecg", "", G::ecg},
    {"wifi", "network-wireless-symbolic", G::radiowaves},
    {"xmark", "window-close-symbolic", G::xCircleFill},
    {"xmark.circle.fill", "", G::xCircleFill},
});

// A row out of order stops the build, because the binary search in resolve could miss names.
// Characters are compared by code and a prefix sorts first, so "bell" stands before "bell.badge".
// Equal names would pass this check, and the search would then find the first of them.
static_assert(std::is_sorted(kTable.begin(), kTable.end(),
                             [](const Entry& a, const Entry& b) { return a.name < b.name; }));

// "battery.75percent" → 75; "battery.100" → 100.
std::optional<int> batteryLevel(std::string_view name) {
    constexpr std::string_view prefix = "battery.";
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    if (name.ends_with("percent")) name.remove_suffix(7);
    int level = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), level);
    // What is left must be a whole number from 0 to 100: "battery.100.bolt" stops at the dot,
    // "battery." has no digits and "battery.101" is too large, so all three return nullopt.
    // from_chars accepts a minus sign, hence the test below zero.
    if (ec != std::errc() || end != name.data() + name.size() || level < 0 || level > 100) return std::nullopt;
    return level;
}

bool themeHas(const std::string& icon) {
    // Answers, including negative ones, are kept for the life of the process, so each name
    // searches the icon theme once. Callers run ensureIconTheme first, or a "no" from before the
    // theme was set up would stick.
    static QHash<QString, bool> known;
    const QString name = QString::fromStdString(icon);
    auto it = known.find(name);
    if (it == known.end()) it = known.insert(name, QIcon::hasThemeIcon(name));
    return *it;
}

void tint(QImage& image, const QColor& color) {
    QPainter painter(&image);
    // SourceIn replaces each pixel's colour but multiplies the new colour by the alpha already
    // there: a half-transparent edge pixel becomes the colour at half strength, and empty pixels
    // stay empty. The black or grey the shape was drawn in therefore doesn't matter.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), image.size()), color);
}

} // namespace

std::span<const Entry> table() { return kTable; }

Resolved resolve(std::string_view name) {
    if (auto level = batteryLevel(name)) {
        // Integer division rounds to the nearest ten, halves upwards: 74 gives 79 / 10 * 10 = 70,
        // 75 gives 80, and 100 stays 100. Battery names are handled before the table, which has no
        // rows for them.
        const int nearest = (*level + 5) / 10 * 10;
        return {.themeIcon = "battery-level-" + std::to_string(nearest) + "-symbolic", .glyph = G::dot, .known = true};
    }
    const auto it = std::lower_bound(kTable.begin(), kTable.end(), name,
                                     [](const Entry& e, std::string_view n) { return e.name < n; });
    // lower_bound returns the first row not less than the name, which need not be a match:
    // "bolt.x" lands on "book.closed". Unequal names, and those past the last row, return a
    // default Resolved.
    if (it == kTable.end() || it->name != name) return {};
    return {.themeIcon = std::string(it->themeIcon), .glyph = it->glyph, .known = true};
}

// Runs its body once, at the first call. isDrawn and pixmap call it before they ask the theme for
// anything.
void ensureIconTheme() {
    static bool done = false;
    if (done) return;
    done = true;
    // A theme name alone isn't enough, as the theme may lack symbolic icons or not be found on
    // disk, so one common icon is looked up as a probe. If that fails, Adwaita becomes the theme.
    if (QIcon::themeName().isEmpty() || !QIcon::hasThemeIcon(QStringLiteral("folder-symbolic"))) {
        // Without a desktop's platform theme (offscreen, bare X11) Qt may not look in the XDG
        // icon folders at all.
        QStringList paths = QIcon::themeSearchPaths();
        QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
        // An unset and an empty variable both end here, with the default folders of the XDG base
        // directory specification. The loop turns "/usr/share" into "/usr/share/icons" and skips
        // folders already on the list.
        if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
        for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (!paths.contains(dir + QStringLiteral("/icons"))) paths << dir + QStringLiteral("/icons");
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
}

// Repeats the test by which pixmap chooses between theme icon and glyph, so the two conditions
// have to change together.
bool isDrawn(std::string_view name) {
    ensureIconTheme();
    const Resolved r = resolve(name);
    return r.themeIcon.empty() || !themeHas(r.themeIcon);
}

QPixmap pixmap(std::string_view name, const QColor& color, int size, qreal devicePixelRatio) {
    ensureIconTheme();
    // Size and ratio are corrected before the key is built, so a size of 0 or less shares the
    // entry of size 1, and a ratio of 0 or less that of 1.0.
    size = std::max(size, 1);
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    static QHash<QString, QPixmap> cache;
    // rgba() includes the alpha, so the same colour at two opacities gets two entries.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
                            .arg(color.rgba()).arg(size).arg(dpr);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;

    const Resolved r = resolve(name);
    // Rounded up so that the image is never smaller than asked: size 22 at ratio 1.25 is 27.5,
    // which gives 28 pixels.
    const int pixels = static_cast<int>(std::ceil(size * dpr));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!r.themeIcon.empty() && themeHas(r.themeIcon)) {
        // Symbolic SVGs render sharp at any pixel size; they come grey, so they are tinted here.
        const QPixmap themed = QIcon::fromTheme(QString::fromStdString(r.themeIcon)).pixmap(QSize(pixels, pixels), 1.0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The theme may return a pixmap that is smaller or not square. It is scaled to fit with
        // its proportions kept and then centred: 16 by 8 in a 32 pixel image becomes 32 by 16,
        // with 8 rows free above and below.
        const QRect target(QPoint(0, 0), themed.size().scaled(pixels, pixels, Qt::KeepAspectRatio));
        painter.drawPixmap(target.translated((pixels - target.width()) / 2, (pixels - target.height()) / 2), themed);
    } else {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawGlyph(painter, r.glyph, QRectF(0, 0, pixels, pixels));
    }
    // The painters above are scoped to their blocks and have ended by now; tint opens its own, and
    // an image takes one painter at a time.
    tint(image, color);
    QPixmap result = QPixmap::fromImage(std::move(image));
    // Set last, because everything above works in plain pixels. From here on 32 pixels at ratio 2
    // count as a 16 unit pixmap.
    result.setDevicePixelRatio(dpr);
    cache.insert(key, result);
    return result;
}

// Renders three sizes at two ratios, six pixmaps, for QIcon to choose from. The colour is fixed in
// them, so a new colour needs a new icon.
QIcon icon(std::string_view name, const QColor& color) {
    QIcon result;
    for (int size : {16, 22, 32})
        for (qreal dpr : {1.0, 2.0}) result.addPixmap(pixmap(name, color, size, dpr));
    return result;
}

QPixmap themedIconPixmap(const QIcon& icon, int size, qreal devicePixelRatio, const QColor& foreground) {
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap = icon.pixmap(QSize(size, size), dpr);
    // An icon whose theme name doesn't end in "-symbolic", or that has no name, keeps its own
    // colours. The null test comes first, as there would be no image to tint.
    if (pixmap.isNull() || !icon.name().endsWith(QStringLiteral("-symbolic"))) return pixmap;
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    tint(image, foreground);
    QPixmap out = QPixmap::fromImage(std::move(image));
    // Takes the ratio of the pixmap received, not the one asked for, since QIcon may deliver a
    // smaller pixmap with a lower ratio.
    out.setDevicePixelRatio(pixmap.devicePixelRatio());
    return out;
}

// The label keeps its own copy of the name, because pixmap takes just a view of it. color is
// called at each repaint, so it must not be empty, and what it refers to has to outlive the label.
// With a null parent the caller owns the label.
QLabel* themedLabel(std::string name, std::function<QColor()> color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    const auto paint = [label, name = std::move(name), color = std::move(color), size] {
        label->setPixmap(pixmap(name, color(), size, label->devicePixelRatioF()));
    };
    paint();
    // Passing the label as context ends the connection when the label is destroyed, so the
    // captured pointer isn't used after that. The direct call above gives the first picture,
    // before any signal arrives.
    QObject::connect(&Theme::shared(), &Theme::changed, label, paint);
    return label;
}

} // namespace quillmere::Symbols
