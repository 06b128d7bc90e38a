#include "ui/error_line.h"

#include "ui/accessibility.h"
#include "ui/ui.h"

ErrorLine::ErrorLine(QWidget* parent) : QLabel(parent) {
    UI::set_variant(this, "ErrorLabel");
    setWordWrap(true);
    Accessibility::set_alert(this);
}

// An alert is read by its name, which therefore follows the text.
void ErrorLine::show_error(const QString& text) {
    setText(text);
    if (text.isEmpty()) {
        setAccessibleName({});
    } else {
        Accessibility::announce(this, text);
    }
}
