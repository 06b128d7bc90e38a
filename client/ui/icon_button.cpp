/*
 * Paints a round icon button straight from the palette. paintEvent takes its colours from
 * _background and _foreground, which derive them from the button's state, then fills the circle,
 * adds the focus ring and puts the tinted icon on top. The colours are read at each paint, so a
 * changed palette shows with the next repaint.
 */
#include "ui/icon_button.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "ui/palette.h"
#include "ui/svg_image.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

constexpr double HOVER_OPACITY = 0.6;
constexpr double DISABLED_OPACITY = 0.45;

QColor faded(QColor colour, double opacity) {
    // Scales the alpha the colour already has: an opaque 255 at 0.6 becomes 153.
    colour.setAlpha(qRound(colour.alpha() * opacity));
    return colour;
}

}  // namespace

IconButton::IconButton(const QString& icon_name, QWidget* parent)
    : QAbstractButton(parent), _icon_name(icon_name) {
    UI::set_variant(this, "IconButton");
    // Has Qt repaint the button when the pointer enters or leaves; without it the hover colour
    // could appear late or linger.
    setAttribute(Qt::WA_Hover);
    setMinimumSize(UI::ICON_BUTTON_SIZE, UI::ICON_BUTTON_SIZE);
}

QSize IconButton::sizeHint() const {
    return {UI::ICON_BUTTON_SIZE, UI::ICON_BUTTON_SIZE};
}

QSize IconButton::minimumSizeHint() const {
    return sizeHint();
}

bool IconButton::event(QEvent* event) {
    // Reported as handled before the base class sees it, since that would hand the button to the
    // style for polishing.
    if (event->type() == QEvent::Polish) {
        return true;
    }
    return QAbstractButton::event(event);
}

bool IconButton::hitButton(const QPoint& position) const {
    // The whole rectangle counts, including the corners outside the painted circle.
    return rect().contains(position);
}

// As the sheet's "IconButton" rules: clear at rest, the pressed colour faded while hovered.
QColor IconButton::_background() const {
    if (!isEnabled()) {
        return Qt::transparent;
    }
    // Asked before hovering, because a button pressed with the mouse is usually under it as well
    // and must show the full colour.
    if (isDown() || isChecked()) {
        return Palette::SURFACE_PRESSED;
    }
    return underMouse() ? faded(Palette::SURFACE_PRESSED, HOVER_OPACITY) : QColor(Qt::transparent);
}

QColor IconButton::_foreground() const {
    return isEnabled() ? Palette::INK : faded(Palette::INK, DISABLED_OPACITY);
}

// The sheet rounds the box by half its least side, and rings a focused button inside that outline.
void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const double radius = qMin(box.width(), box.height()) / 2;
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    painter.fillPath(outline, _background());
    if (hasFocus()) {
        // A pen draws half its width on either side of the path, so the path moves inwards by that
        // half and its radius shrinks alike: a ring of 2 would be inset by 1 and end at the
        // outline.
        const double half = ThemeBuilder::FOCUS_RING / 2.0;
        painter.setPen(QPen(Palette::PRIMARY, ThemeBuilder::FOCUS_RING));
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius - half, radius - half);
    }
    const QSize square(UI::ICON_SIZE, UI::ICON_SIZE);
    const QPixmap icon = SvgImage::tinted(UI::icon_path(_icon_name), square, _foreground());
    // On whole units, as the style places an icon.
    painter.drawPixmap(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter,
                                           icon.deviceIndependentSize().toSize(), rect()),
                       icon);
}
