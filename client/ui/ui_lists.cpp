// Scrolling lists, emptying a widget, and the popup menu.
#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/drag_scroller.h"
#include "ui/list_column.h"
#include "ui/popup_menu.h"
#include "ui/ui.h"

namespace {

constexpr int LIST_INSET_Y = 28;
constexpr int LIST_SPACING = 16;
// How long one frame may spend destroying a replaced list.
constexpr double DISPOSAL_SHARE_MS = 4;

// Destroys a replaced list a few milliseconds' worth a frame, the innermost widgets first, so that
// reloading a list of a thousand rows never keeps input waiting for the old one to go. It stays
// hidden where it is meanwhile: taking a thousand rows out of the page costs more than building them.
void dispose_gradually(QWidget* old) {
    old->hide();
    QList<QPointer<QWidget>> parts = {old};
    for (QWidget* part : old->findChildren<QWidget*>()) {
        parts.append(part);
    }
    auto* turns = new QTimer(qApp);
    turns->setInterval(0);
    QObject::connect(turns, &QTimer::timeout, turns, [turns, parts = std::move(parts)]() mutable {
        QElapsedTimer clock;
        clock.start();
        while (!parts.isEmpty() && double(clock.nsecsElapsed()) / 1e6 < DISPOSAL_SHARE_MS) {
            delete parts.takeLast().data();
        }
        if (parts.isEmpty()) {
            turns->deleteLater();
        }
    });
    turns->start();
}

}  // namespace

QWidget* UI::scroll_list(QWidget* parent) {
    if (!parent->layout()) {
        auto* own = new QVBoxLayout(parent);
        own->setContentsMargins(0, 0, 0, 0);
    }
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    new DragScroller(area);

    auto* content = new QWidget;
    content->setAttribute(Qt::WA_StaticContents);
    auto* inset = new QVBoxLayout(content);
    inset->setContentsMargins(LIST_INSET_X, LIST_INSET_Y, LIST_INSET_X, LIST_INSET_Y);
    auto* list = new ListColumn(area);
    auto* items = new QVBoxLayout(list);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(LIST_SPACING);
    inset->addWidget(list);
    inset->addStretch();
    area->setWidget(content);
    parent->layout()->addWidget(area);
    return list;
}

// The new content is built whole before it enters the list, and the old one only hidden: moving
// hundreds of shown rows out of the list one by one costs more than building them.
void UI::replace_content(QWidget* list, QPointer<QWidget>& content, QWidget* next) {
    if (content) {
        dispose_gradually(content);
    }
    content = next;
    next->setAttribute(Qt::WA_StaticContents);
    list->layout()->addWidget(next);
    // In this frame, rather than by the queued show that the layout would post.
    next->show();
}

// Layout items that hold no widget (spacers, nested layouts) go too, so that what the caller adds
// next is all the widget shows.
void UI::clear(QWidget* widget) {
    if (QLayout* layout = widget->layout()) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item;
        }
    }
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
}

void UI::popup_menu(QWidget* anchor, const QList<PopupItem>& items) {
    new PopupMenu(anchor, items);
}
