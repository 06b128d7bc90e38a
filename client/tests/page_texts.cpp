#include "page_texts.h"

#include <QLabel>
#include <QPushButton>

#include "scenes/pages/chat_bubble.h"
#include "ui/icon_button.h"
#include "ui/paintable_widget.h"
#include "ui/row.h"
#include "ui/row_note.h"

namespace {

// Hidden on purpose, itself or above it; widgets that a shown layout has only just taken in are not
// shown yet either, but will be. A part that a row draws stays hidden, yet shows.
bool hidden_within(const QWidget* widget, const QWidget* root) {
    for (const QWidget* at = widget; at && at != root; at = at->parentWidget()) {
        const auto* drawn = qobject_cast<const PaintableWidget*>(at);
        if (drawn && drawn->is_hosted()) {
            continue;
        }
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

// A row's title, a button's or a label's text; none for other widgets.
QString own_text(const QWidget* widget) {
    if (auto* row = qobject_cast<const Row*>(widget)) {
        return row->title();
    }
    if (auto* button = qobject_cast<const QPushButton*>(widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (auto* bubble = qobject_cast<const ChatBubble*>(widget)) {
        return bubble->text();
    }
    return {};
}

QString subtitle_of(const Row* row) {
    return row->subtitle();
}

}  // namespace

QStringList page_texts(const QWidget* root) {
    QStringList texts;
    if (!root) {
        return texts;
    }
    // A row read on its own starts with the texts it paints.
    if (auto* row = qobject_cast<const Row*>(root)) {
        texts << row->title();
        if (!row->subtitle().isEmpty()) {
            texts << row->subtitle();
        }
    }
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (hidden_within(widget, root) || inside_row(widget, root)) {
            continue;
        }
        if (auto* row = qobject_cast<Row*>(widget)) {
            texts << own_text(row) + " | " + subtitle_of(row);
        } else if (qobject_cast<QPushButton*>(widget) || qobject_cast<IconButton*>(widget)) {
            texts << "[" + own_text(widget) + "]";
        } else if (qobject_cast<QLabel*>(widget) || qobject_cast<ChatBubble*>(widget)) {
            texts << own_text(widget);
        } else if (auto* note = qobject_cast<RowNote*>(widget)) {
            texts << note->text();
            if (note->badge()) {
                texts << *note->badge();
            }
        }
    }
    return texts;
}

QList<QWidget*> widgets_showing(const QWidget* root, const QString& text) {
    QList<QWidget*> found;
    if (!root) {
        return found;
    }
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const auto* row = qobject_cast<const Row*>(widget);
        if (!hidden_within(widget, root) && !inside_row(widget, root) && !text.isEmpty() &&
            (own_text(widget) == text || (row && subtitle_of(row) == text))) {
            found << widget;
        }
    }
    return found;
}
