/*
 * Lays out a heading and chart cards in an off-screen widget and renders it to a bitmap or a
 * one-page PDF. The constructor finishes styling, layout and sizing, because image() and
 * writePDF() both take their dimensions from the widget. Both draw through render(), so the two
 * outputs share one layout.
 */
#include "Features/History/HistoryImage.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QVBoxLayout>

#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/History/HistoryChartCard.h"

namespace quillmere {

HistoryImage::HistoryImage(const std::string& heading, const std::vector<HistoryPresenter::Chart>& charts,
                           QWidget* parent)
    : QWidget(parent) {
    Theme::setFixedScheme(this, false); // before the children, which take their colours as they are made
    setAttribute(Qt::WA_DontShowOnScreen);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    column->addWidget(new Label(qs(heading), Theme::font(TextStyle::title2, QFont::Bold), Foreground::primary, this));
    for (const auto& chart : charts) column->addWidget(new HistoryChartCard(chart, this));
    // Polishing and layout normally wait until a widget is shown, so they are forced here before
    // the final size is taken.
    ensurePolished();
    column->activate();
    adjustSize();
}

void HistoryImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

QImage HistoryImage::image() {
    QImage out(size() * kPixelRatio, QImage::Format_ARGB32_Premultiplied);
    // A null image means the bitmap could not be created; the caller gets it as it is.
    if (out.isNull()) return out;
    // Set before painting, so render() keeps drawing in widget units: at a ratio of 2, a widget
    // 900 wide fills 1800 pixels.
    out.setDevicePixelRatio(kPixelRatio);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    render(&painter);
    painter.end();
    return out;
}

bool HistoryImage::writePDF(QIODevice* device) {
    QPdfWriter writer(device);
    writer.setResolution(72); // one unit a point: the page is the picture's size in points
    writer.setCreator(QStringLiteral("Quillmere"));
    const QPageLayout layout(QPageSize(QSizeF(width(), height()), QPageSize::Point), QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0));
    if (!writer.setPageLayout(layout)) return false;
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    render(&painter);
    // The document is completed when painting ends, so the result of that step is the result of
    // the method.
    return painter.end();
}

} // namespace quillmere

#include "moc_HistoryImage.cpp"
