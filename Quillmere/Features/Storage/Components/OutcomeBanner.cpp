/*
 * Shows one outcome as a tinted row of symbol or spinner, wrapped message and two buttons.
 * setOutcome() turns the outcome into a view, keeps it in view_ and pushes it into the child
 * widgets, so a later theme change can take its tint from there. The message is measured and
 * painted through the same wrapped() call and font, which keeps the height the layout reserves in
 * step with the lines drawn. Button clicks leave as signals and change nothing here.
 */
#include "Features/Storage/Components/OutcomeBanner.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>

#include "DesignSystem/Button.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace P = OutcomeBannerPresenter;

namespace {

constexpr int kSymbol = 16;

// Measuring and painting share this one font; with different ones the line breaks and the reserved
// height would disagree.
const QFont& messageFont() {
    static const QFont font = Theme::font(TextStyle::callout);
    return font;
}

// A status symbol whose colour follows the scheme.
class StatusSymbol : public QWidget {
public:
    explicit StatusSymbol(QWidget* parent) : QWidget(parent) {
        setFixedSize(kSymbol, kSymbol);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    void set(std::string symbol, Hue hue) {
        symbol_ = std::move(symbol);
        hue_ = hue;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is looked up at paint time, so a theme change needs no more than the update()
        // connected above.
        p.drawPixmap(0, 0, Symbols::pixmap(symbol_, Theme::shared().figure(hue_), kSymbol, devicePixelRatioF()));
    }

private:
    std::string symbol_;
    Hue hue_ = Hue::green;
};

} // namespace

// The message, plain text, wrapped whole: a long outcome names paths and what to do.
class OutcomeBanner::Message : public QWidget {
public:
    explicit Message(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Without this flag the layout would not ask heightForWidth(), and a message that wraps to
        // several lines would be cut off.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        // New text can wrap to another number of lines, so the layout has to ask for the height
        // again before the repaint is right.
        updateGeometry();
        update();
    }
    QStringList lines() const { return wrapped(text_, messageFont(), width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const auto shown = wrapped(text_, messageFont(), width);
        // An empty text wraps to no lines but still gets the height of one, so the row does not
        // collapse.
        return static_cast<int>(std::ceil(std::max<qsizetype>(1, shown.size()) * QFontMetricsF(messageFont()).lineSpacing()));
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(messageFont());
        // The preferred width is the text on one line, up to 480 px. A message 1000 px long asks
        // for 480 px and the height of its wrapped lines; a 200 px one asks for 200 px and one
        // line.
        const int w = static_cast<int>(std::ceil(std::min(fm.horizontalAdvance(text_), 480.0)));
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {60, static_cast<int>(std::ceil(QFontMetricsF(messageFont()).lineSpacing()))}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(messageFont());
        p.setPen(Theme::shared().primary());
        const QFontMetricsF fm(messageFont());
        const auto shown = lines();
        // Centres the block of lines vertically: three lines of 16 px in a height of 60 start at
        // 6. QPointF is the baseline in drawText, hence the ascent added below.
        const double top = (height() - shown.size() * fm.lineSpacing()) / 2;
        for (int i = 0; i < shown.size(); ++i)
            p.drawText(QPointF(0, top + i * fm.lineSpacing() + fm.ascent()), shown[i]);
    }

private:
    QString text_;
};

// Lets QTextLayout choose the breaks and copies out the text of each line. Empty text gives an
// empty list, which callers have to allow for.
QStringList OutcomeBanner::wrapped(const QString& text, const QFont& font, double width) {
    QStringList out;
    if (text.isEmpty()) return out;
    // A widget that has not been laid out yet can report a width of 0; at least 1 px keeps the
    // line width positive.
    width = std::max(width, 1.0);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        // createLine() returns an invalid line once the text is used up, which is what ends the
        // loop.
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // A line broken at a space keeps that space in its range; trimming drops it, along with
        // spaces at the line's start.
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

// Builds the row from left to right and calls setOutcome() last, since that writes to the symbol,
// spinner, message and both buttons and needs them to exist.
OutcomeBanner::OutcomeBanner(const Outcome& outcome, QWidget* parent)
    : GlassPanel(GlassShape::rounded(16), std::nullopt, false, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto* symbol = new StatusSymbol(this);
    symbol_ = symbol;
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    spinner_ = new Spinner(this, kSymbol);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    message_ = new Message(this);
    Accessibility::combine(message_);
    FocusHandOff::outcomeLine(message_, this, {.shape = GlassShape::rounded(16), .outset = {3, 3, 3, 3}});
    // The message is the one child with a stretch factor, so it takes the width the symbol and
    // buttons leave.
    row->addWidget(message_, 1);
    emptyTrash_ = new Button(qs(P::kEmptyTrash), Button::Role::secondary, this);
    emptyTrash_->setControlSize(Button::Size::small);
    connect(emptyTrash_, &Button::clicked, this, &OutcomeBanner::emptyTrashChosen);
    FocusHandOff::keepOnHide(emptyTrash_, {message_}); // the Trash emptied: its outcome is read
    row->addWidget(emptyTrash_, 0, Qt::AlignVCenter);
    dismiss_ = new Button(QString(), Button::Role::link, this);
    dismiss_->setSymbol(std::string(P::kDismissSymbol));
    dismiss_->setControlSize(Button::Size::small);
    setPlainToolTip(dismiss_, qs(P::kDismiss));
    dismiss_->setAccessibleName(qs(P::kDismiss));
    connect(dismiss_, &Button::clicked, this, &OutcomeBanner::dismissChosen);
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The tint is handed to the panel as a finished colour, so a theme change has to resolve the
    // current hue again and set it anew.
    connect(&Theme::shared(), &Theme::changed, this, [this] { setTint(Theme::shared().color(view_.hue)); });
    setOutcome(outcome);
}

void OutcomeBanner::setOutcome(const Outcome& outcome) {
    view_ = P::present(outcome);
    // symbol_ is declared as a plain QWidget because StatusSymbol is local to this source. The
    // cast holds as long as the constructor stores a StatusSymbol there.
    static_cast<StatusSymbol*>(symbol_)->set(view_.symbol, view_.hue);
    // Symbol and spinner have opposite visibility, so one of them fills the leading place whatever
    // the state.
    symbol_->setVisible(!view_.working);
    spinner_->setVisible(view_.working);
    message_->setText(qs(view_.message));
    Accessibility::setName(message_, qs(view_.message));
    // Heard alone, "Dismiss" would not say what goes.
    Accessibility::setDescription(dismiss_, qs(view_.message));
    emptyTrash_->setVisible(view_.offersEmptyTrash);
    setTint(Theme::shared().color(view_.hue));
    setAccessibleName(qs(view_.message));
}

QStringList OutcomeBanner::shownLines() const { return message_->lines(); }

QWidget* OutcomeBanner::messageLine() const { return message_; }

} // namespace quillmere

#include "moc_OutcomeBanner.cpp"
