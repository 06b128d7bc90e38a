#include "ui/tinted_button.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/svg_image.h"
#include "ui/ui.h"

namespace {

constexpr int ICON_TEXT_GAP = 14;
// What the style itself leaves between an icon and the text.
constexpr int STYLE_ICON_TEXT_GAP = 4;

}  // namespace

// The icon is as wide as its picture and a clear strip after it, which makes up the gap to the text.
TintedButton::TintedButton(const QString& icon_name, const QString& text, QWidget* parent)
    : QPushButton(text, parent), _icon_name(icon_name) {
    const int strip = text.isEmpty() ? 0 : ICON_TEXT_GAP - STYLE_ICON_TEXT_GAP;
    setIconSize({UI::ICON_SIZE + strip, UI::ICON_SIZE});
    _tint();
}

// Qt keeps a few units free for text beside an icon; without text the button is its icon and margins.
QSize TintedButton::sizeHint() const {
    if (!text().isEmpty()) {
        return QPushButton::sizeHint();
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, iconSize(), this);
}

// The style sheet hands its colours over as the palette, anew after every change of style.
void TintedButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        _tint();
    }
}

void TintedButton::_tint() {
    if (_icon_name.isEmpty()) {
        return;
    }
    QIcon tinted;
    tinted.addPixmap(_tinted(palette().color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
    tinted.addPixmap(_tinted(palette().color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
    setIcon(tinted);
}

// The picture keeps its aspect, so on its own it would be only as wide as it is high.
QPixmap TintedButton::_tinted(const QColor& colour) const {
    const QSize square(UI::ICON_SIZE, UI::ICON_SIZE);
    const QPixmap picture = SvgImage::tinted(UI::icon_path(_icon_name), square, colour);
    if (picture.isNull() || iconSize() == square) {
        return picture;
    }
    const qreal ratio = picture.devicePixelRatio();
    QPixmap widened(iconSize() * ratio);
    widened.setDevicePixelRatio(ratio);
    widened.fill(Qt::transparent);
    const qreal top = (iconSize().height() - picture.deviceIndependentSize().height()) / 2;
    QPainter(&widened).drawPixmap(QPointF(0, top), picture);
    return widened;
}
