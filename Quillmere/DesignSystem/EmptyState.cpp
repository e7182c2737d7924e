#include "DesignSystem/EmptyState.h"

#include <QPainter>
#include <QVBoxLayout>

#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

class LargeSymbol : public QWidget {
public:
    LargeSymbol(std::string symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) {
        setFixedSize(40, 40);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(0, 0, Symbols::pixmap(symbol_, Theme::shared().secondary(), 40, devicePixelRatioF()));
    }

private:
    std::string symbol_;
};

} // namespace

EmptyState::EmptyState(const QString& title, std::string symbol, const QString& message, QWidget* parent)
    : GlassPanel(GlassShape::rounded(16), std::nullopt, false, parent) {
    setMinimumHeight(180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 24, 48, 24);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(new LargeSymbol(std::move(symbol), this), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* heading = new Label(title, Theme::font(TextStyle::title3, QFont::Bold), Foreground::primary, this);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* text = new Label(message, Theme::font(TextStyle::body), Foreground::secondary, this);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    setAccessibleName(title);
    setAccessibleDescription(message);
}

} // namespace quillmere
