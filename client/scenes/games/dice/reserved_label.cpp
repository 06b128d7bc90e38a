#include "scenes/games/dice/reserved_label.h"

#include <QFontMetrics>

ReservedLabel::ReservedLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
}

void ReservedLabel::set_reserved(const QStringList& texts) {
    if (texts != _reserved) {
        _reserved = texts;
        updateGeometry();
    }
}

int ReservedLabel::_text_height(const QString& text, int width) const {
    const QMargins margins = contentsMargins();
    const QRect room(0, 0, qMax(1, width - margins.left() - margins.right()), QWIDGETSIZE_MAX);
    const int height = fontMetrics().boundingRect(room, Qt::TextWordWrap | alignment(), text).height();
    return height + margins.top() + margins.bottom();
}

int ReservedLabel::heightForWidth(int width) const {
    int height = qMax(QLabel::heightForWidth(width), _text_height(QStringLiteral(" "), width));
    for (const QString& text : _reserved) {
        height = qMax(height, _text_height(text, width));
    }
    return height;
}

QSize ReservedLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return {hint.width(), heightForWidth(hint.width())};
}

QSize ReservedLabel::minimumSizeHint() const {
    return {0, heightForWidth(width() > 0 ? width() : QLabel::sizeHint().width())};
}
