#include "scenes/pages/avatar_choice_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/avatar.h"
#include "ui/palette.h"
#include "ui/theme_builder.h"

namespace {

// Between the ring and a chosen disc, so that the ring shows also around a disc in PRIMARY's colour.
constexpr double DISC_GAP = 4;

}  // namespace

AvatarChoiceButton::AvatarChoiceButton(Shape shape, const QColor& fill, const QString& emoji, QWidget* parent)
    : QAbstractButton(parent), _shape(shape), _fill(fill) {
    setText(emoji);
    // Checkable, so that screen readers say which choice is taken.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    if (shape == Shape::Disc) {
        setFixedSize(DISC_DIAMETER, DISC_DIAMETER);
    } else {
        setMinimumHeight(TILE_MIN_HEIGHT);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QSize AvatarChoiceButton::sizeHint() const {
    return _shape == Shape::Disc ? QSize(DISC_DIAMETER, DISC_DIAMETER)
                                 : QSize(TILE_MIN_HEIGHT, TILE_MIN_HEIGHT);
}

void AvatarChoiceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_shape == Shape::Disc) {
        _paint_disc(painter);
    } else {
        _paint_tile(painter);
    }
    if (hasFocus()) {
        _paint_focus(painter);
    }
}

// Dashed, so that the focus tells apart from the solid ring of the chosen choice.
void AvatarChoiceButton::_paint_focus(QPainter& painter) const {
    QPen pen(Palette::PRIMARY, ThemeBuilder::FOCUS_RING, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double inset = ThemeBuilder::FOCUS_RING / 2.0;
    const QRectF edge = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double radius = _shape == Shape::Disc ? edge.width() / 2 : ThemeBuilder::RADIUS - inset;
    painter.drawRoundedRect(edge, radius, radius);
}

// The chosen disc keeps its outer size: the ring takes its edge and the colour shrinks inside it.
void AvatarChoiceButton::_paint_disc(QPainter& painter) const {
    const QPointF centre = QRectF(rect()).center();
    double radius = qMin(width(), height()) / 2.0;
    if (isChecked()) {
        painter.setPen(QPen(Palette::PRIMARY, RING_WIDTH));
        painter.setBrush(Qt::NoBrush);
        const double ring = radius - RING_WIDTH / 2.0;
        painter.drawEllipse(centre, ring, ring);
        radius -= RING_WIDTH + DISC_GAP;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(_fill);
    painter.drawEllipse(centre, radius, radius);
}

void AvatarChoiceButton::_paint_tile(QPainter& painter) const {
    const double inset = isChecked() ? RING_WIDTH / 2.0 : 0.0;
    const QRectF tile = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double radius = ThemeBuilder::RADIUS - inset;
    painter.setPen(isChecked() ? QPen(Palette::PRIMARY, RING_WIDTH) : QPen(Qt::NoPen));
    painter.setBrush(_fill);
    painter.drawRoundedRect(tile, radius, radius);

    painter.setFont(Avatar::emoji_font(font(), EMOJI_SIZE));
    painter.setPen(Palette::INK);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
