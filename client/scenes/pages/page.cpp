#include "scenes/pages/page.h"

#include "scenes/pages/navigator.h"
#include "services/services.h"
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

bool Page::keep_after_failure(bool has_content, const QString& error) {
    _load_missed = true;
    if (!has_content) {
        return false;
    }
    if (!Services::backend().connection_down() && isVisible() && _shell) {
        _shell->toast(error);
    }
    return true;
}
