/*
 * Wraps items into lines and tells the parent layout how high they become at a given width. One
 * walk, _lay_out, serves both heightForWidth, which only measures, and setGeometry, which also
 * moves the items, so the height promised fits the lines placed. The layout owns what addItem
 * receives until takeAt hands it back.
 */
#include "ui/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

FlowLayout::~FlowLayout() {
    // takeAt gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    _items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size()) {
        return nullptr;
    }
    return _items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    return _lay_out(QRect(0, 0, width, 0), false);
}

// At least as wide as the widest item, so that every line holds one.
QSize FlowLayout::minimumSize() const {
    QSize least;
    for (const QLayoutItem* item : _items) {
        least = least.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return least + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    _lay_out(rect, true);
}

int FlowLayout::_lay_out(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    for (QLayoutItem* item : _items) {
        // A hidden widget's item counts as empty and takes neither room nor a gap.
        if (item->isEmpty()) {
            continue;
        }
        const QSize size = item->sizeHint();
        // right() is the last unit inside, hence the + 1. At width 100 and spacing 10, an item of
        // 60 puts the next at 70; one of 30 ends at 100 and stays, one of 40 wraps. The first item
        // of a line stays even if too wide, so no empty line arises.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += line_height + spacing();
            line_height = 0;
        }
        if (place) {
            item->setGeometry(QRect(QPoint(x, y), size));
        }
        x += size.width() + spacing();
        line_height = qMax(line_height, size.height());
    }
    const QMargins margins = contentsMargins();
    // y already includes the top margin, so only the bottom one is added.
    return y + line_height - rect.y() + margins.bottom();
}
