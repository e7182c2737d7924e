#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QColor>
#include <QLabel>

#include "DesignSystem/Tone.h"

namespace quillmere {

// Text from the core as the user sees it: every label, row, tooltip, dialog and notification takes
// its text through here. Direction controls (marks, embeddings, overrides, isolates) become
// U+FFFD, so a name from outside (a device, process, file or server named "\u202Eevil") can
// neither draw itself reversed nor reorder the sentence it stands in.
QString qs(std::string_view text);
// The bytes as they are, for what is never shown: paths, keys, URLs and arguments (a file whose
// name holds such a control must still be found).
inline QString qdata(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string ss(const QString& text) { return text.toStdString(); }

// Tooltips are rich text in Qt; outside text must never be read as markup.
void setPlainToolTip(QWidget* widget, const QString& text);
// The tooltip markup that shows `text` as typed (empty for empty).
QString plainToolTip(const QString& text);

enum class Foreground { primary, secondary, tertiary };

// The scheme's colour for a foreground role, as it is now.
QColor foregroundColor(Foreground foreground);
QColor foregroundColor(Foreground foreground, bool dark);
// A figure's role: "Unavailable" (what the system does not report) is drawn muted, every other
// value in the primary colour.
Foreground figureForeground(const QString& value);

// Every label of the design system: plain text only, coloured by role so it follows the scheme,
// optionally kept to one line (shrinking to a minimum scale, then eliding).
class Label : public QLabel {
    Q_OBJECT
public:
    Label(const QString& text, const QFont& font, Foreground foreground = Foreground::primary, QWidget* parent = nullptr);
    Label(const QString& text, const QFont& font, Hue hue, QWidget* parent = nullptr);

    void setForeground(Foreground foreground);
    void setHue(Hue hue);
    void setColor(const QColor& color); // a fixed colour, e.g. the caller's series colour
    // One line: the text shrinks down to `minimumScale` of its size, then is cut with an ellipsis.
    void setSingleLine(bool singleLine, double minimumScale = 1.0);
    // Sets the text only when it differs, so an unchanged figure causes no relayout.
    void setTextIfChanged(const QString& text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    QColor currentColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();

    Foreground foreground_ = Foreground::primary;
    std::optional<Hue> hue_;
    std::optional<QColor> fixed_;
    bool singleLine_ = false;
    double minimumScale_ = 1.0;
};

} // namespace quillmere
