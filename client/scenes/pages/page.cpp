#include "scenes/pages/page.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>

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
        _centre_content();
    }
}

void Page::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _centre_content();
}

// Each part of the page's column keeps its full width, so that backgrounds, bars and scroll bars
// reach the window's edges, and insets what it holds: a scrolling list centres its content, a bar
// or panel takes side margins, a nested layout adds them to its own.
void Page::_centre_content() {
    QLayout* column = layout();
    if (!column) {
        return;
    }
    const int side = qMax(0, (width() - MAX_CONTENT_WIDTH) / 2);
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        if (auto* area = qobject_cast<QScrollArea*>(item->widget()); area && area->widget()) {
            area->widget()->setMaximumWidth(MAX_CONTENT_WIDTH);
            area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        } else if (QWidget* part = item->widget()) {
            part->setContentsMargins(side, 0, side, 0);
        } else if (QLayout* nested = item->layout()) {
            const QMargins own = _own_margins.value(nested, nested->contentsMargins());
            _own_margins.insert(nested, own);
            nested->setContentsMargins(own.left() + side, own.top(), own.right() + side, own.bottom());
        }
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

namespace {

// The enabled state that the page itself last gave a control that needs the connection.
constexpr char ENABLED_BY_PAGE[] = "enabled_by_page";

void note_enabled_by_page(QWidget* control) {
    control->setProperty(ENABLED_BY_PAGE, !control->testAttribute(Qt::WA_ForceDisabled));
}

}  // namespace

void Page::needs_connection(QWidget* control) {
    if (_online_controls.isEmpty()) {
        connect(&Services::backend(), &Backend::connection_changed, this, &Page::_apply_connection_state);
    }
    _online_controls.append(control);
    note_enabled_by_page(control);
    control->installEventFilter(this);
    if (Services::backend().connection_down()) {
        _set_control_enabled(control, false);
    }
}

void Page::_apply_connection_state() {
    const bool down = Services::backend().connection_down();
    for (QWidget* control : std::as_const(_online_controls)) {
        if (control) {
            _set_control_enabled(control, control->property(ENABLED_BY_PAGE).toBool() && !down);
        }
    }
}

void Page::_set_control_enabled(QWidget* control, bool enabled) {
    _setting_control = true;
    control->setEnabled(enabled);
    _setting_control = false;
}

// The page's own change of a control's state is noted (a control's own flag ignores what its
// parent passes down); while the connection is down the control stays disabled all the same.
bool Page::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::EnabledChange && !_setting_control && control &&
        control->property(ENABLED_BY_PAGE).isValid()) {
        note_enabled_by_page(control);
        if (Services::backend().connection_down() && control->isEnabled()) {
            _set_control_enabled(control, false);
        }
    }
    return QWidget::eventFilter(watched, event);
}
