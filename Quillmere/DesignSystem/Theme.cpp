/*
 * Decides between light and dark, keeps the application palette in step, and derives the colours
 * and fonts that views draw with. The forced appearance, the desktop portal and the platform
 * palette all feed resolve(), which stores the scheme, installs a palette if needed and only then
 * emits changed(). Colour functions start from fixed tables; text(), figure() and mark() shift
 * those hues until they reach a contrast against the grounds that surfaces() and markGrounds()
 * compose. Changing a surface, an opacity or a base hue therefore moves the derived shades as
 * well.
 */
#include "DesignSystem/Theme.h"

#include <array>
#include <cmath>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "DesignSystem/Surface.h"

namespace quillmere {

namespace {

constexpr auto kPortalService = "org.freedesktop.portal.Desktop";
constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
constexpr auto kPortalInterface = "org.freedesktop.portal.Settings";
constexpr auto kAppearanceGroup = "org.freedesktop.appearance";
constexpr auto kSchemeKey = "color-scheme";
constexpr auto kInterfaceGroup = "org.gnome.desktop.interface";
constexpr auto kAnimationsKey = "enable-animations";

// The portal wraps a setting's value in one or two variants.
QVariant unwrapped(const QVariant& value) {
    QVariant v = value;
    // The depth limit bounds the loop; a value nested deeper comes back still wrapped and is then
    // rejected by the type checks of its readers.
    for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    return v;
}

// Lightness runs from 0 to 255, so the lower half counts as dark.
bool paletteIsDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

} // namespace

// The first call builds the instance, which reads the application's palette and fonts its signals
// to the session bus, so the application object must exist by then.
Theme& Theme::shared() {
    static Theme* theme = new Theme(); // lives for the process, like the application object
    return *theme;
}

namespace {
constexpr auto kFixedScheme = "quillmereFixedScheme";
}

void Theme::setFixedScheme(QWidget* root, bool dark) { root->setProperty(kFixedScheme, dark ? "dark" : "light"); }

// Walks up from the widget itself, so the nearest fixed scheme wins over one further out. A null
// widget, or a tree without the property, gets the shared scheme.
bool Theme::darkFor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant fixed = w->property(kFixedScheme);
        if (fixed.isValid()) return fixed.toString() == QLatin1String("dark");
    }
    return shared().isDark();
}

Theme::Theme() {
    // Taken before applyPalette() can install a palette of its own: this copy is what gets
    // restored later, and its lightness is the fallback scheme.
    platformPalette_ = QGuiApplication::palette();
    platformDark_ = paletteIsDark(platformPalette_);
    dark_ = platformDark_;
    watchPortal();
}

void Theme::setAppearance(Appearance appearance) {
    appearance_ = appearance;
    resolve();
}

void Theme::setDesktopScheme(std::optional<bool> dark) {
    // Stored even while light or dark is forced, so going back to the system appearance uses the
    // desktop's latest answer.
    desktopDark_ = dark;
    resolve();
}

void Theme::resolve() {
    // Lowest rank first: the platform's lightness, replaced by the desktop's preference if there
    // is one, and both overruled by a forced appearance.
    bool dark = platformDark_;
    if (appearance_ == Appearance::light) dark = false;
    else if (appearance_ == Appearance::dark) dark = true;
    else if (desktopDark_) dark = *desktopDark_;
    // Compared before dark_ is overwritten. The signal comes last, so slots that read colours or
    // the application palette already see the new scheme.
    const bool changedScheme = dark != dark_;
    dark_ = dark;
    applyPalette();
    if (changedScheme) emit changed();
}

// Standard widgets (scroll bars, buttons, text) must agree with our painted surfaces: when the
// platform palette has the other lightness, install Fusion with a palette of the chosen scheme.
void Theme::applyPalette() {
    // The platform palette already fits this scheme, so it is put back only if one of ours had
    // replaced it; otherwise the application palette is left alone.
    if (dark_ == platformDark_) {
        if (paletteInstalled_) {
            QApplication::setPalette(platformPalette_);
            paletteInstalled_ = false;
        }
        return;
    }
    // Fusion takes its colours from the palette, which a native style may not do. The name check
    // avoids building a new style at each later switch.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        app && QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor window = windowColor(dark_);
    const QColor base = dark_ ? rgb(0x28, 0x28, 0x28) : rgb(0xff, 0xff, 0xff);
    const QColor text = dark_ ? rgb(0xe6, 0xe6, 0xe6) : rgb(0x1d, 0x1d, 0x1f);
    const QColor button = dark_ ? rgb(0x3a, 0x3a, 0x3c) : rgb(0xf6, 0xf6, 0xf6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, dark_ ? rgb(0x2e, 0x2e, 0x30) : rgb(0xf4, 0xf5, 0xf5));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, secondary(dark_));
    p.setColor(QPalette::Highlight, color(Hue::blue, dark_));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, color(Hue::blue, dark_));
    p.setColor(QPalette::Light, dark_ ? rgb(0x4a, 0x4a, 0x4c) : Qt::white);
    p.setColor(QPalette::Midlight, dark_ ? rgb(0x40, 0x40, 0x42) : rgb(0xe3, 0xe3, 0xe3));
    p.setColor(QPalette::Mid, dark_ ? rgb(0x30, 0x30, 0x32) : rgb(0xc8, 0xc8, 0xc8));
    p.setColor(QPalette::Dark, dark_ ? rgb(0x14, 0x14, 0x14) : rgb(0xa0, 0xa0, 0xa0));
    p.setColor(QPalette::Shadow, Qt::black);
    // Must follow the calls above: setColor() without a group writes all groups, the disabled one
    // included, and would overwrite these.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, tertiary(dark_));
    QApplication::setPalette(p);
    paletteInstalled_ = true;
}

// Reads the palette in force, so this is the platform's own window colour until applyPalette() has
// installed one, and windowColor() after that.
QColor Theme::windowBackground() const { return QGuiApplication::palette().color(QPalette::Window); }

QColor Theme::color(Hue hue, bool dark) {
    switch (hue) {
    // On dark surfaces the brand as text or symbol needs more light to read.
    case Hue::brand: return dark ? QColor::fromRgbF(0.30f, 0.72f, 0.67f) : brand();
    case Hue::red: return dark ? rgb(255, 69, 58) : rgb(255, 59, 48);
    case Hue::orange: return dark ? rgb(255, 159, 10) : rgb(255, 149, 0);
    case Hue::yellow: return dark ? rgb(255, 214, 10) : rgb(255, 204, 0);
    case Hue::green: return dark ? rgb(48, 209, 88) : rgb(52, 199, 89);
    case Hue::mint: return dark ? rgb(102, 212, 207) : rgb(0, 199, 190);
    case Hue::teal: return dark ? rgb(64, 200, 224) : rgb(48, 176, 199);
    case Hue::cyan: return dark ? rgb(100, 210, 255) : rgb(50, 173, 230);
    case Hue::blue: return dark ? rgb(10, 132, 255) : rgb(0, 122, 255);
    case Hue::indigo: return dark ? rgb(94, 92, 230) : rgb(88, 86, 214);
    case Hue::purple: return dark ? rgb(191, 90, 242) : rgb(175, 82, 222);
    case Hue::pink: return dark ? rgb(255, 55, 95) : rgb(255, 45, 85);
    case Hue::brown: return dark ? rgb(172, 142, 104) : rgb(162, 132, 94);
    case Hue::gray: return dark ? rgb(152, 152, 157) : rgb(142, 142, 147);
    case Hue::secondary: return secondary(dark);
    }
    // Reached only by a value outside the cases above.
    return primary(dark);
}

namespace {

// Sizes the shade tables, so secondary has to stay the last enumerator and the values have to run
// from 0 without gaps.
constexpr int kHueCount = static_cast<int>(Hue::secondary) + 1;

// The shade of `base` that reads at `minimum` on every one of `surfaces`, and on a wash of it over
// each when `washed`: darker in light mode, lighter in dark mode, the colour itself kept.
QColor readableShade(const QColor& base, bool dark, double minimum, const std::vector<Theme::Surface>& surfaces, bool washed) {
    // The wash is made from the base hue, not from the shade being searched for, so the grounds
    // stay fixed during the search.
    std::vector<QColor> grounds;
    for (const auto& surface : surfaces) {
        grounds.push_back(surface.color);
        if (washed) grounds.push_back(Theme::over(Theme::withAlpha(base, Theme::kWashOpacity), surface.color));
    }
    const auto worst = [&](const QColor& ink) {
        // 21 is the highest contrast there is, black on white, so the first ground can only lower
        // it.
        double least = 21;
        for (const QColor& ground : grounds) least = std::min(least, Theme::contrast(ink, ground));
        return least;
    };
    // In whole 8-bit steps, as it is painted: a shade a rounding below its minimum would not hold.
    const auto mixed = [&](double t) {
        // At t = 0 the colour is unchanged and at t = 1 it is black or white. In light mode with t
        // = 0.5, a channel of 255 becomes 127.5 and rounds to 128.
        const double target = dark ? 1.0 : 0.0;
        const auto mix = [&](double v) { return static_cast<int>(std::lround((v + (target - v) * t) * 255)); };
        return QColor(mix(base.redF()), mix(base.greenF()), mix(base.blueF()));
    };
    if (worst(base) >= minimum) return base;
    // Bisects for the smallest shift that passes: hi moves only to a tested, passing mix and lo to
    // a failing one. After 24 halvings the gap is far below one 8-bit step. If nothing passes, hi
    // stays 1 and the result is plain black or white.
    double lo = 0, hi = 1;
    for (int step = 0; step < 24; ++step) {
        const double mid = (lo + hi) / 2;
        (worst(mixed(mid)) >= minimum ? hi : lo) = mid;
    }
    return mixed(hi).toRgb();
}

// A line needs to stand out on one side only: the wash under it is not a ground. A little over
// 3:1, since a painted track, blended in 8-bit steps, comes out up to a hundredth off.
constexpr double kMarkContrast = 3.05;

// Rows: light, dark; columns: hues. Made once from the tables above.
using Shades = std::array<std::array<QColor, kHueCount>, 2>;

// The grounds come in as a function because they differ by scheme; it is called once per row, and
// its list serves all hues of that row.
Shades makeShades(double minimum, std::vector<Theme::Surface> (*grounds)(bool dark), bool washed) {
    Shades shades;
    for (int scheme = 0; scheme < 2; ++scheme) {
        const auto surfaces = grounds(scheme == 1);
        for (int h = 0; h < kHueCount; ++h)
            shades[scheme][h] = readableShade(Theme::color(static_cast<Hue>(h), scheme == 1), scheme == 1, minimum, surfaces, washed);
    }
    return shades;
}

} // namespace

QColor Theme::text(Hue hue, bool dark) {
    // Secondary is translucent and a mixed shade is opaque, so it leaves before the table is read.
    if (hue == Hue::secondary) return secondary(dark);
    // Filled for both schemes at the first call and kept for the life of the process, so a scheme
    // switch only picks the other row.
    static const Shades shades = makeShades(4.5, &Theme::surfaces, true);
    return shades[dark ? 1 : 0][static_cast<int>(hue)];
}

QColor Theme::figure(Hue hue, bool dark) {
    if (hue == Hue::secondary) return secondary(dark);
    // The same grounds as text(), washes included; only the minimum is lower, so a figure may stay
    // closer to the raw hue.
    static const Shades shades = makeShades(3.0, &Theme::surfaces, true);
    return shades[dark ? 1 : 0][static_cast<int>(hue)];
}

QColor Theme::mark(Hue hue, bool dark) {
    if (hue == Hue::secondary) return secondary(dark);
    // Deep enough for 3:1 on a light card, orange turns brown and yellow olive: another colour than
    // the one named, so their marks keep the named colour.
    if (hue == Hue::orange || hue == Hue::yellow) return color(hue, dark);
    // No wash here, but markGrounds() adds the track over each surface, which a bar's filled part
    // has to stand out from.
    static const Shades shades = makeShades(kMarkContrast, &Theme::markGrounds, false);
    return shades[dark ? 1 : 0][static_cast<int>(hue)];
}

QColor Theme::inkOn(const QColor& fill) {
    const QColor black(Qt::black), white(Qt::white);
    // A tie goes to black. On rgb(0, 122, 255) black reaches about 5.2:1 and white about 4.0:1, so
    // the ink is black.
    return contrast(black, fill) >= contrast(white, fill) ? black : white;
}

bool Theme::isLargeText(const QFont& font) {
    // pixelSize() is -1 for a font sized in points, which is then converted at 96 dpi: 18 pt gives
    // 24 px, and 14 pt gives 18.67 px, just over the bold limit.
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
    return px >= 24 || (px >= 18.66 && font.weight() >= QFont::Bold);
}

// Tertiary text (times, paths, details) is text too: it reads at 4.5:1 on every surface of its
// scheme, and secondary a step above it (ThemeTest checks each against Theme::surfaces).
QColor Theme::primary(bool dark) { return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217); }
// These inks are translucent, so their real colour depends on what lies beneath; contrast()
// flattens them before measuring.
QColor Theme::secondary(bool dark) { return dark ? QColor(255, 255, 255, 178) : QColor(0, 0, 0, 168); }
QColor Theme::tertiary(bool dark) { return dark ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 148); }

QColor Theme::windowColor(bool dark) { return dark ? rgb(0x1e, 0x1e, 0x1e) : rgb(0xec, 0xec, 0xec); }

QColor Theme::controlFill(bool dark) { return dark ? QColor(255, 255, 255, 26) : QColor(255, 255, 255, 235); }
QColor Theme::raisedFill(bool dark) { return dark ? QColor(255, 255, 255, 48) : QColor(Qt::white); }
QColor Theme::controlEdge(bool dark) { return dark ? QColor(255, 255, 255, 108) : QColor(0, 0, 0, 118); }
// The brand is too deep for a dark surface (a selected row is the lightest) and too light for
// white on it once lifted far: a quarter of the way to white holds both.
QColor Theme::controlOn(bool dark) { return dark ? over(QColor(255, 255, 255, 69), brand()) : brand(); }
// One red for both schemes, since its label stands on this fill and not on the page: white on it
// measures about 5.2:1.
QColor Theme::destructiveFill() { return rgb(0xd0, 0x2a, 0x22); }
// The dark red is light enough to read on a button's own fill over a card, not only on the card.
QColor Theme::destructiveText(bool dark) { return dark ? rgb(0xff, 0x9a, 0x92) : rgb(0xc0, 0x1c, 0x28); }
// Stays translucent for the caller to paint; surfaces() flattens it over a card, so the derived
// shades are checked against a selected row too.
QColor Theme::selectionWash(bool dark) { return withAlpha(color(Hues::accent, dark), 0.16); }

QLinearGradient Theme::selectionFill(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    // A factor of 118 is 18 percent brighter, so the fill runs from a lifted brand at the top to
    // the plain brand at the bottom.
    gradient.setColorAt(0, brand().lighter(118));
    gradient.setColorAt(1, brand());
    return gradient;
}

QColor Theme::over(const QColor& top, const QColor& bottom) {
    // Only the top colour's alpha counts. The bottom is taken as opaque and so is the result:
    // white at alpha 0.25 over black gives a grey of 0.25 per channel.
    const double a = top.alphaF();
    const auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())));
}

double Theme::contrast(const QColor& text, const QColor& background) {
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB transfer curve, because luminance is a weighted sum of linear light, not
        // of stored channel values.
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double a = luminance(over(text, background)), b = luminance(background);
    // The lighter one goes on top, so the order of the two colours does not matter and the ratio
    // runs from 1, for equal colours, to 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor Theme::cardColor(bool dark) {
    // Built from the bottom up: the window colour, the backdrop made from it, then the card's
    // white fill at its resting opacity.
    const QColor backdrop = AmbientBackdrop::color(dark, windowColor(dark));
    return over(withAlpha(Qt::white, Glass::fillOpacity(dark, false)), backdrop);
}

// Each entry is an opaque result of over(), as contrast() needs. An entry added here becomes a
// ground for text(), figure() and mark(), and can push their shades further from the named hue.
std::vector<Theme::Surface> Theme::surfaces(bool dark) {
    const QColor window = windowColor(dark);
    const QColor backdrop = AmbientBackdrop::color(dark, window);
    const QColor card = cardColor(dark);
    const QColor hovered = over(withAlpha(Qt::white, Glass::fillOpacity(dark, true)), backdrop);
    const QColor sidebar = over(SidebarMaterial::fill(dark), window);
    const QColor row = over(withAlpha(primary(dark), 0.05), card);
    const QColor selected = over(selectionWash(dark), card);
    return {{"backdrop", backdrop}, {"card", card},         {"hovered card", hovered},
            {"sidebar", sidebar},   {"row in a card", row}, {"selected row", selected}};
}

std::vector<Theme::Surface> Theme::markGrounds(bool dark) {
    std::vector<Surface> grounds = surfaces(dark);
    // The size is fixed before the loop appends to the same vector: six surfaces become twelve
    // grounds, and no track is laid over another track.
    const size_t bare = grounds.size();
    for (size_t i = 0; i < bare; ++i)
        grounds.push_back({"track", over(withAlpha(primary(dark), kTrackOpacity), grounds[i].color)});
    return grounds;
}

QColor Theme::withAlpha(QColor color, double opacity) {
    // Scales the alpha the colour already has instead of replacing it: the primary ink, at about
    // 0.85, ends near 0.085 with an opacity of 0.1.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

const QString& Theme::family() {
    static const QString chosen = [] {
        const QFont system = QGuiApplication::font();
        QFontMetricsF metrics(system);
        const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
        // Digits are tabular when 1 to 9 are each as wide as 0, within a hundredth of a pixel. One
        // that differs would make changing figures jitter, so the fallback family is chosen. The
        // answer is kept, and a later change of the application font is not followed.
        for (char digit = '1'; digit <= '9'; ++digit)
            if (std::abs(metrics.horizontalAdvance(QLatin1Char(digit)) - zero) > 0.01) return QStringLiteral("DejaVu Sans");
        return system.family();
    }();
    return chosen;
}

int Theme::pixelSize(TextStyle style) {
    switch (style) {
    case TextStyle::caption2: return 10;
    case TextStyle::caption: return 11;
    case TextStyle::footnote: return 11;
    case TextStyle::subheadline: return 12;
    case TextStyle::callout: return 12;
    case TextStyle::body: return 13;
    case TextStyle::headline: return 13;
    case TextStyle::title3: return 15;
    case TextStyle::title2: return 17;
    case TextStyle::title: return 22;
    }
    return 13;
}

QFont Theme::systemFont(int pixels, QFont::Weight weight) {
    QFont font(family());
    font.setPixelSize(pixels);
    font.setWeight(weight);
    // Hints only vertically, which keeps stems crisp without bending the horizontal spacing of the
    // glyphs.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

QFont Theme::font(TextStyle style) {
    // Headline and body are both 13 px, so the weight alone tells them apart.
    return systemFont(pixelSize(style), style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont Theme::font(TextStyle style, QFont::Weight weight) { return systemFont(pixelSize(style), weight); }

QFont Theme::displayFont() {
    static const QFont font = systemFont(30, QFont::DemiBold);
    return font;
}

QFont Theme::valueFont() {
    static const QFont font = systemFont(pixelSize(TextStyle::body), QFont::Medium);
    return font;
}

std::optional<bool> Theme::schemeFromPortal(const QVariant& value) {
    const QVariant v = unwrapped(value);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // A string is refused explicitly because toUInt() would accept text such as "1".
    if (!ok || v.metaType() == QMetaType::fromType<QString>()) return std::nullopt;
    if (scheme == 1) return true;
    if (scheme == 2) return false;
    // Any other number, 0 included, means no preference, and resolve() falls back to the platform
    // palette.
    return std::nullopt;
}

std::optional<bool> Theme::animationsFromPortal(const QVariant& value) {
    const QVariant v = unwrapped(value);
    // toBool() would also convert numbers and strings, so the type is checked first; nullopt tells
    // the caller to keep what it has.
    if (v.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return v.toBool();
}

void Theme::setReduceMotion(bool reduce) {
    // The portal may repeat a value, and listeners should hear only of real changes.
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    emit reduceMotionChanged();
}

void Theme::watchPortal() {
    auto bus = QDBusConnection::sessionBus();
    // Without a session bus the palette's scheme and the motion default simply stay.
    if (!bus.isConnected()) return;
    // Subscribed before the first reads are sent, so a change made between the two is not lost.
    // The slot is matched by its signature as text, so renaming it or changing its parameters
    // breaks the connection at run time, not at compile time.
    bus.connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                QString::fromLatin1(kPortalInterface), QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    // Asynchronous: the main thread never waits on the bus.
    const auto read = [this, &bus](const char* group, const char* key, auto apply) {
        auto call = QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                                                   QString::fromLatin1(kPortalInterface), QStringLiteral("Read"));
        call << QString::fromLatin1(group) << QString::fromLatin1(key);
        // Waits at most 2000 ms; a portal that is absent or slow ends in an error reply, which the
        // handler ignores. The theme owns the watcher until it finishes.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [apply](QDBusPendingCallWatcher* w) {
            const QDBusMessage reply = w->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                apply(reply.arguments().constFirst());
            // Deferred because the watcher is still emitting the signal that runs this handler.
            w->deleteLater();
        });
    };
    // An unreadable scheme is passed on as no preference, while an unreadable animation value
    // below changes nothing.
    read(kAppearanceGroup, kSchemeKey, [this](const QVariant& v) { setDesktopScheme(schemeFromPortal(v)); });
    read(kInterfaceGroup, kAnimationsKey, [this](const QVariant& v) {
        // Inverted: the desktop reports animations as enabled, and the theme stores that motion is
        // reduced.
        if (auto enabled = animationsFromPortal(v)) setReduceMotion(!*enabled);
    });
}

void Theme::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The signal arrives for every setting of the portal, so both group and key must match. The
    // value is put back into a QVariant so that the same readers serve this path and the first
    // reads.
    if (group == QLatin1String(kAppearanceGroup) && key == QLatin1String(kSchemeKey))
        setDesktopScheme(schemeFromPortal(QVariant::fromValue(value)));
    else if (group == QLatin1String(kInterfaceGroup) && key == QLatin1String(kAnimationsKey))
        if (auto enabled = animationsFromPortal(QVariant::fromValue(value))) setReduceMotion(!*enabled);
}

} // namespace quillmere

#include "moc_Theme.cpp"
