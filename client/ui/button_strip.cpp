/*
 * Lines the buttons up in the given order without outer margins, and ends its own Polish event
 * before QWidget sees it.
 */
#include "ui/button_strip.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>

namespace {

constexpr int BUTTON_SPACING = 8;

}  // namespace

ButtonStrip::ButtonStrip(const QList<QAbstractButton*>& buttons, QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(BUTTON_SPACING);
    for (QAbstractButton* button : buttons) {
        line->addWidget(button);
    }
}

bool ButtonStrip::event(QEvent* event) {
    if (event->type() == QEvent::Polish) {
        // Only the strip is left out; each button receives its own Polish event.
        return true;
    }
    return QWidget::event(event);
}
