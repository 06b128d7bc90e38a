/*
 * Measures and paints a counter on a red pill. The label's sizeHint() and paintEvent() hand its
 * text to the static size_for() and paint(), and both of these use badge_font(), so the measured
 * width fits what is drawn.
 */
#include "ui/count_badge.h"

#include <QPainter>

#include "ui/palette.h"
#include "ui/theme_builder.h"

namespace {

constexpr int MIN_SIZE = 34;
constexpr int TEXT_SIZE = 20;
constexpr int SIDE_INSET = 9;

QFont badge_font() {
    return ThemeBuilder::font(TEXT_SIZE);
}

}  // namespace

CountBadge::CountBadge(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(MIN_SIZE, MIN_SIZE);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(spoken(text));
}

QString CountBadge::text_for(int count) {
    return count < 10 ? QString::number(count) : "9+";
}

QString CountBadge::spoken(const QString& text) {
    return text + " neu";
}

QSize CountBadge::size_for(const QString& text) {
    const QFontMetrics metrics(badge_font());
    // The insets are added before the minimum applies: a digit 12 wide comes to 30 and grows to
    // 34, while a text 24 wide comes to 42.
    return QSize(metrics.horizontalAdvance(text) + 2 * SIDE_INSET, metrics.height())
        .expandedTo({MIN_SIZE, MIN_SIZE});
}

QSize CountBadge::sizeHint() const {
    return size_for(text());
}

QSize CountBadge::minimumSizeHint() const {
    return sizeHint();
}

void CountBadge::paint(QPainter& painter, const QRect& area, const QString& text) {
    // The painter may be drawing another widget's parts too, so its pen, brush and font are
    // restored afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::RED);
    // Half the shorter side makes a 34 by 34 badge a circle and gives a wider one semicircular
    // ends.
    const double radius = qMin(area.width(), area.height()) / 2.0;
    painter.drawRoundedRect(QRectF(area), radius, radius);
    painter.setFont(badge_font());
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignCenter, text);
    painter.restore();
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), text());
}
