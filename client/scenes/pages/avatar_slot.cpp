#include "scenes/pages/avatar_slot.h"

#include <QHBoxLayout>

#include "ui/ui.h"

AvatarSlot::AvatarSlot(QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setAlignment(Qt::AlignCenter);
}

// Shown at once rather than by the queued show that the layout would post.
void AvatarSlot::set(QWidget* content) {
    UI::clear(this);
    if (content) {
        layout()->addWidget(content);
        content->show();
    }
}
