/*
 * Holds a label's height steady by measuring every reserved text at the width in question and
 * reporting at least the tallest. The size hints go through heightForWidth, which weighs the
 * label's own text against the reserved ones.
 */
#include "scenes/games/dice/reserved_label.h"

#include <QEvent>
#include <QFontMetrics>

ReservedLabel::ReservedLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
}

void ReservedLabel::set_reserved(const QStringList& texts) {
    if (texts != _reserved) {
        _reserved = texts;
        // No laid-out width is -1, so the next query measures again.
        _measured_width = -1;
        updateGeometry();
    }
}

void ReservedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Dropped before the base class reacts, so that a size query it sets off already measures
        // with the new font.
        _measured_width = -1;
    }
    QLabel::changeEvent(event);
}

int ReservedLabel::_reserved_height(int width) const {
    if (width != _measured_width) {
        // Starting from a space keeps one line's height even when nothing is reserved.
        _measured_height = _text_height(QStringLiteral(" "), width);
        for (const QString& text : _reserved) {
            _measured_height = qMax(_measured_height, _text_height(text, width));
        }
        _measured_width = width;
    }
    return _measured_height;
}

int ReservedLabel::_text_height(const QString& text, int width) const {
    const QMargins margins = contentsMargins();
    const QRect room(0, 0, qMax(1, width - margins.left() - margins.right()), QWIDGETSIZE_MAX);
    const int height = fontMetrics().boundingRect(room, Qt::TextWordWrap | alignment(), text).height();
    return height + margins.top() + margins.bottom();
}

int ReservedLabel::heightForWidth(int width) const {
    return qMax(QLabel::heightForWidth(width), _reserved_height(width));
}

QSize ReservedLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return {hint.width(), heightForWidth(hint.width())};
}

QSize ReservedLabel::minimumSizeHint() const {
    // The zero width lets a layout narrow the label freely; the height is then the one needed at
    // its present width.
    return {0, heightForWidth(width() > 0 ? width() : QLabel::sizeHint().width())};
}
