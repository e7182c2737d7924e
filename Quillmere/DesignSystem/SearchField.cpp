/*
 * Wraps a frameless line edit between an icon and a clear button, and paints the capsule behind
 * them itself. The line edit holds the query: typing, setText() and clear() all change it there,
 * and its textChanged signal both updates the clear button and is passed on to the page. Colours
 * are applied by restyle(), at construction and at each theme change, while the look is read at
 * each paint.
 */
#include "DesignSystem/SearchField.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include "DesignSystem/ControlEdge.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {
constexpr int kHeight = 28;
}

SearchField::SearchField(const QString& placeholder, QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(6);
    glass_ = new QLabel(this);
    row->addWidget(glass_, 0, Qt::AlignVCenter);
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(placeholder);
    field_->setFont(Theme::systemFont(13));
    field_->setAccessibleName(placeholder);
    row->addWidget(field_, 1, Qt::AlignVCenter);
    clear_ = new QToolButton(this);
    clear_->setAutoRaise(true);
    clear_->setCursor(Qt::ArrowCursor);
    // Clicking the button leaves the keyboard focus where it was, so typing can go on in the
    // field.
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setFixedSize(18, 18);
    clear_->setIconSize(QSize(14, 14));
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    clear_->hide();
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    // Focus given to the whole widget lands in the line edit.
    setFocusProxy(field_);

    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
    // The button needs no hiding here: the emptied field emits textChanged, which hides it and
    // tells the page.
    connect(clear_, &QToolButton::clicked, field_, &QLineEdit::clear);
    // The capsule's edge follows the field's focus.
    connect(qApp, &QApplication::focusChanged, this, qOverload<>(&QWidget::update));
    connect(&Theme::shared(), &Theme::changed, this, &SearchField::restyle);
    restyle();
}

void SearchField::setLook(const Look& look) {
    look_ = look;
    layout()->setContentsMargins(look.paddingX, 0, look.paddingX, 0);
    update();
}

QString SearchField::text() const { return field_->text(); }
// QLineEdit emits textChanged for a programmatic change too, but not when the text is the same.
void SearchField::setText(const QString& text) { field_->setText(text); }
void SearchField::clear() { field_->clear(); }

void SearchField::focusField() {
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

QSize SearchField::sizeHint() const { return {200, kHeight}; }

void SearchField::restyle() {
    const Theme& theme = Theme::shared();
    const QColor secondary = theme.secondary();
    // The colour and the pixel ratio are baked into the pixmaps, so a theme change has to make
    // them anew.
    glass_->setPixmap(Symbols::pixmap("magnifyingglass", secondary, 14, devicePixelRatioF()));
    clear_->setIcon(QIcon(Symbols::pixmap("xmark.circle.fill", secondary, 14, devicePixelRatioF())));
    // The text stands on the capsule: no fill of its own.
    QPalette p = field_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, theme.primary());
    p.setColor(QPalette::PlaceholderText, secondary);
    field_->setPalette(p);
    update();
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    // A negative radius means a pill, whose edge then takes half the height: 28 / 2 = 14.
    // Otherwise fill and edge share the look's radius, so they stay aligned.
    const bool capsule = look_.radius < 0;
    WashPanel::paint(p, rect(), capsule ? GlassShape::pill() : GlassShape::rounded(look_.radius), look_.wash, dark);
    // The wash alone stands at barely 1.2:1 from the sidebar or a card: the edge makes it a field.
    if (field_->hasFocus() || look_.edgeAtRest)
        strokeFieldEdge(p, rect(), capsule ? height() / 2.0 : look_.radius, field_->hasFocus(), dark);
}

} // namespace quillmere

#include "moc_SearchField.cpp"
