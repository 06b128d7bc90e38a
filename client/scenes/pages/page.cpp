#include "scenes/pages/page.h"

#include "ui/ui.h"

Page::Page(QWidget* parent) : QWidget(parent) {
    UI::set_variant(this, "Page");
    // The style sheet paints a plain widget's background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
}

void Page::on_notification(const ServerNotification&) {}

void Page::_build_once() {
    if (!_built) {
        _built = true;
        build();
    }
}
