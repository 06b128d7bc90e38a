#include "ui/elided_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ElidedButton::ElidedButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

QString ElidedButton::shown_text() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return _shown_text(option);
}

// The room the style leaves inside its padding.
QString ElidedButton::_shown_text(const QStyleOptionButton& option) const {
    const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    return option.fontMetrics.elidedText(text(), Qt::ElideRight, qMax(0, room));
}

void ElidedButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = _shown_text(option);
    painter.drawControl(QStyle::CE_PushButton, option);
}
