#include "scenes/main/tab_button.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "ui/palette.h"
#include "ui/svg_image.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

constexpr int PADDING_X = 8;
constexpr int PADDING_Y = 10;
constexpr int ICON_LABEL_GAP = 4;
// The badge's left edge, right of the button's centre, and its top edge.
constexpr int BADGE_OFFSET_X = 8;
constexpr int BADGE_TOP = 4;

// The sheet's "NavButton" font, so that large-text sheets enlarge the labels too; the size the
// style gives when no sheet is installed.
QFont label_font(const QFont& base) {
    QFont font(base);
    if (font.pixelSize() <= 0) {
        font.setPixelSize(ThemeBuilder::text_size(ThemeBuilder::SIZE_TINY));
    }
    font.setBold(true);
    return font;
}

}  // namespace

TabButton::TabButton(const QString& icon_name, const QString& label, QWidget* parent)
    : QPushButton(parent), _icon_name(icon_name), _label(label) {
    UI::set_variant(this, "NavButton");
    setCheckable(true);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TabButton::set_badge(QLabel* badge) {
    delete _badge;
    _badge = badge;
    _badge->setParent(this);
    _place_badge();
}

QSize TabButton::sizeHint() const {
    const QFontMetrics metrics(label_font(font()));
    return {metrics.horizontalAdvance(_label) + 2 * PADDING_X,
            UI::ICON_SIZE + ICON_LABEL_GAP + metrics.height() + 2 * PADDING_Y};
}

// The style draws the fill of the state; icon and label are drawn here, one above the other.
void TabButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = {};
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QColor colour = _content_colour();
    const QFont font = label_font(this->font());
    const int label_height = QFontMetrics(font).height();
    const int top = (height() - UI::ICON_SIZE - ICON_LABEL_GAP - label_height) / 2;
    const QPixmap icon = SvgImage::tinted(UI::icon_path(_icon_name), {UI::ICON_SIZE, UI::ICON_SIZE}, colour);
    const QSize icon_size = icon.deviceIndependentSize().toSize();
    painter.drawPixmap((width() - icon_size.width()) / 2, top + (UI::ICON_SIZE - icon_size.height()) / 2,
                       icon);
    painter.setPen(colour);
    painter.setFont(font);
    painter.drawText(QRect(0, top + UI::ICON_SIZE + ICON_LABEL_GAP, width(), label_height), Qt::AlignCenter,
                     _label);
}

// Qt calls this for setChecked and toggle, but not for the change a click makes.
void TabButton::checkStateSet() {
    QPushButton::checkStateSet();
    if (isChecked()) {
        emit checked_without_click();
    }
}

void TabButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    _place_badge();
}

// A selected or pressed tab shows PRIMARY, a resting one MUTED.
QColor TabButton::_content_colour() const {
    return isChecked() || isDown() ? Palette::PRIMARY : Palette::MUTED;
}

void TabButton::_place_badge() {
    if (_badge) {
        _badge->adjustSize();
        _badge->move(width() / 2 + BADGE_OFFSET_X, BADGE_TOP);
        _badge->raise();
    }
}
