#include "ui/tinted_button.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/svg_image.h"
#include "ui/ui.h"

namespace {

constexpr int ICON_TEXT_GAP = 14;

}  // namespace

// The style leaves only a few units between icon and text; a clear strip after the icon makes the gap.
TintedButton::TintedButton(const QString& icon_name, const QString& text, QWidget* parent)
    : QPushButton(text, parent), _icon_name(icon_name) {
    setIconSize({UI::ICON_SIZE + (text.isEmpty() ? 0 : ICON_TEXT_GAP), UI::ICON_SIZE});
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
    const QString path = UI::icon_path(_icon_name);
    QIcon tinted;
    tinted.addPixmap(
        SvgImage::tinted(path, iconSize(), palette().color(QPalette::Active, QPalette::ButtonText)),
        QIcon::Normal);
    tinted.addPixmap(
        SvgImage::tinted(path, iconSize(), palette().color(QPalette::Disabled, QPalette::ButtonText)),
        QIcon::Disabled);
    setIcon(tinted);
}
