/*
 * Draws a push button with its text shortened to the width it has, and can hold it at a scaled
 * height. Painting and shown_text both go through _shown_text, so the text reported is the text
 * drawn. fit_height stores the scale, and from then on changeEvent works the fixed height out
 * again whenever the font or style changes.
 */
#include "ui/elided_button.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "ui/theme_builder.h"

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

void ElidedButton::fit_height(double scale) {
    _height_scale = scale;
    if (!property("compact").toBool()) {
        setProperty("compact", true);
        // The style sheet reads the property when it polishes a widget, so a button polished
        // before must go through it again; one not yet polished picks it up later by itself.
        if (testAttribute(Qt::WA_WState_Polished)) {
            style()->unpolish(this);
            style()->polish(this);
        }
    }
    _apply_height();
}

// The font is only known once the style sheet has been applied, and changes with it.
void ElidedButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (_height_scale > 0 && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        _apply_height();
    }
}

void ElidedButton::_apply_height() {
    const int natural = fontMetrics().height() + 2 * ThemeBuilder::BUTTON_PADDING_Y;
    // With a natural height of 60, a scale of 0.5 gives 30, which is raised to 44, and a scale of
    // 1.5 gives 90, which is cut back to 60.
    setFixedHeight(qBound(MIN_HEIGHT, qRound(natural * _height_scale), natural));
}
