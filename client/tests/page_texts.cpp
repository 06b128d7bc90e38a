#include "page_texts.h"

#include <QLabel>
#include <QPushButton>

#include "ui/row.h"

namespace {

// Hidden on purpose, itself or above it; widgets that a shown layout has only just taken in are not
// shown yet either, but will be.
bool hidden_within(const QWidget* widget, const QWidget* root) {
    for (const QWidget* at = widget; at && at != root; at = at->parentWidget()) {
        if (at->testAttribute(Qt::WA_WState_ExplicitShowHide) && at->testAttribute(Qt::WA_WState_Hidden)) {
            return true;
        }
    }
    return false;
}

bool inside_row(const QWidget* widget, const QWidget* root) {
    for (const QWidget* above = widget->parentWidget(); above && above != root;
         above = above->parentWidget()) {
        if (qobject_cast<const Row*>(above)) {
            return true;
        }
    }
    return false;
}

}  // namespace

QStringList page_texts(const QWidget* root) {
    QStringList texts;
    if (!root) {
        return texts;
    }
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (hidden_within(widget, root) || inside_row(widget, root)) {
            continue;
        }
        if (auto* row = qobject_cast<Row*>(widget)) {
            texts << row->title_label()->text() + " | " +
                         (row->subtitle_label() ? row->subtitle_label()->text() : QString());
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            texts << "[" + button->text() + "]";
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts << label->text();
        }
    }
    return texts;
}
