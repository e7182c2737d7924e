#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QObject>
#include <QPalette>
#include <QDBusVariant>

#include "DesignSystem/Tone.h"

class QVariant;
class QWidget;

namespace quillmere {

// Text styles, named as the pages name them; sizes are logical pixels.
enum class TextStyle { caption2, caption, footnote, subheadline, callout, body, headline, title3, title2, title };

// The palette, fonts and colour scheme every view draws with. One instance on the main thread; it
// follows the desktop's colour scheme (the portal, else the palette's lightness) unless the user
// forces light or dark.
class Theme final : public QObject {
    Q_OBJECT
public:
    enum class Appearance { system, light, dark };

    static Theme& shared();

    bool isDark() const { return dark_; }
    // A widget tree drawn in one scheme whatever the desktop's (an exported image): set on its
    // root before its children are made. The charts, cards and labels inside follow it.
    static void setFixedScheme(QWidget* root, bool dark);
    // The scheme `widget` draws in: its tree's fixed scheme, else the shared one.
    static bool darkFor(const QWidget* widget);
    Appearance appearance() const { return appearance_; }
    // The "appearance" setting's entry point.
    void setAppearance(Appearance appearance);
    // What the desktop says (from the portal); nullopt: no preference, the palette decides.
    void setDesktopScheme(std::optional<bool> dark);

    QColor color(Hue hue) const { return color(hue, dark_); }
    QColor text(Hue hue) const { return text(hue, dark_); }
    QColor figure(Hue hue) const { return figure(hue, dark_); }
    QColor mark(Hue hue) const { return mark(hue, dark_); }
    QColor primary() const { return primary(dark_); }
    QColor secondary() const { return secondary(dark_); }
    QColor tertiary() const { return tertiary(dark_); }
    // The window background the backdrop and standard widgets stand on.
    QColor windowBackground() const;

    static QColor color(Hue hue, bool dark);
    // Coloured text: the hue's shade that reads at 4.5:1 on every surface of the scheme and on a
    // wash of the hue itself (a badge's capsule), the raw hue where it already does.
    static QColor text(Hue hue, bool dark);
    // Large figures (24 px, or 19 px bold) and symbols drawn in a hue: the shade that reads at 3:1
    // on the same grounds.
    static QColor figure(Hue hue, bool dark);
    // Chart lines, area edges, bars and legend dots: the shade that stands at 3:1 from every
    // surface and from a bar's track on each, where that shade still reads as the hue (not for
    // orange and yellow).
    static QColor mark(Hue hue, bool dark);
    // A bar's unfilled track: the primary colour at this opacity over the surface.
    static constexpr double kTrackOpacity = 0.1;
    // The heaviest wash of a hue behind its own text (badges, the chosen tab): text() and figure()
    // hold over it and over every lighter one.
    static constexpr double kWashOpacity = 0.18;
    // Black or white, whichever reads better on an opaque fill (a treemap tile's label).
    static QColor inkOn(const QColor& fill);
    // WCAG's large text: what may read at 3:1 instead of 4.5:1.
    static bool isLargeText(const QFont& font);
    static QColor primary(bool dark);
    static QColor secondary(bool dark);
    static QColor tertiary(bool dark);
    static QColor brand() { return QColor::fromRgbF(0.14f, 0.46f, 0.43f); }
    // The window colour of each scheme when Quillmere chooses it (a forced appearance).
    static QColor windowColor(bool dark);

    // Fills of controls: a button or stepper at rest (a faint wash with an edge), a segmented
    // control's chosen segment, a red deep enough for white text, red text on a wash, the
    // selected row of a list (a wash) and of the sidebar (the brand, top to bottom).
    static QColor controlFill(bool dark);
    static QColor raisedFill(bool dark);
    // The edge of a control at rest (a text field, a stepper, a switch that is off, a check box):
    // 3:1 on every surface, so the control is seen before it is used.
    static QColor controlEdge(bool dark);
    // A chosen control's fill (a switch that is on, a ticked box): 3:1 on every surface, and its
    // white knob or tick 3:1 on it.
    static QColor controlOn(bool dark);
    // The accent edge of a control with the keyboard focus: 3:1 on every surface.
    static QColor focusEdge(bool dark) { return figure(Hues::accent, dark); }
    static QColor destructiveFill();
    static QColor destructiveText(bool dark);
    static QColor selectionWash(bool dark);
    static QLinearGradient selectionFill(const QRectF& rect);

    // The opaque colours text stands on, for checking that every text role reads on each: the
    // page backdrop, a glass card at rest and hovered, the sidebar, a washed row inside a card.
    struct Surface {
        const char* name;
        QColor color;
    };
    static std::vector<Surface> surfaces(bool dark);
    // A glass card at rest over the page backdrop, as one opaque colour.
    static QColor cardColor(bool dark);
    // What a mark stands on: every surface, and a bar's track over each.
    static std::vector<Surface> markGrounds(bool dark);
    // WCAG contrast of an opaque or translucent text colour over an opaque background.
    static double contrast(const QColor& text, const QColor& background);
    // `top` over `bottom`, as one opaque colour.
    static QColor over(const QColor& top, const QColor& bottom);
    // Same colour at a given opacity.
    static QColor withAlpha(QColor color, double opacity);

    // The family every figure uses: the system font when its digits are tabular, else DejaVu Sans.
    static const QString& family();
    static QFont font(TextStyle style);
    static QFont font(TextStyle style, QFont::Weight weight);
    static QFont systemFont(int pixels, QFont::Weight weight = QFont::Normal);
    // Large figures: 30 px semibold, tabular digits.
    static QFont displayFont();
    // Values in rows and stat items: body size, medium weight.
    static QFont valueFont();
    static int pixelSize(TextStyle style);

    // Reads the portal's colour-scheme value, whose payload may come wrapped in variants.
    static std::optional<bool> schemeFromPortal(const QVariant& value);
    // Reads the desktop's "enable-animations" value the same way; absent unless a Boolean.
    static std::optional<bool> animationsFromPortal(const QVariant& value);

    // The desktop asks for no animations (its accessibility setting); off until it says so.
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);

signals:
    void changed();
    void reduceMotionChanged();

private:
    Theme();
    void watchPortal();
    void resolve();
    void applyPalette();
    Q_SLOT void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

    Appearance appearance_ = Appearance::system;
    std::optional<bool> desktopDark_;
    bool platformDark_ = false;
    QPalette platformPalette_;
    bool dark_ = false;
    bool paletteInstalled_ = false;
    bool reduceMotion_ = false;
};

} // namespace quillmere
