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
}

QSize CountBadge::sizeHint() const {
    const QFontMetrics metrics(badge_font());
    return QSize(metrics.horizontalAdvance(text()) + 2 * SIDE_INSET, metrics.height())
        .expandedTo({MIN_SIZE, MIN_SIZE});
}

QSize CountBadge::minimumSizeHint() const {
    return sizeHint();
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::RED);
    const double radius = qMin(width(), height()) / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setFont(badge_font());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
