#include "ui/scroll_area_accessible.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

// Qt asks the factories for each class of an object, from its own class upwards, and the last
// installed first: the kinds that would get Qt's scroll area interface get this one instead.
QAccessibleInterface* scroll_area_interface(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String("QScrollArea") && class_name != QLatin1String("QAbstractScrollArea")) {
        return nullptr;
    }
    auto* area = qobject_cast<QAbstractScrollArea*>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

}  // namespace

ScrollAreaAccessible::ScrollAreaAccessible(QAbstractScrollArea* area)
    : QAccessibleWidget(area, QAccessible::Client) {}

void ScrollAreaAccessible::install() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(scroll_area_interface);
    }
}

int ScrollAreaAccessible::childCount() const {
    return int(_parts().size());
}

QAccessibleInterface* ScrollAreaAccessible::child(int index) const {
    const QWidgetList parts = _parts();
    return index >= 0 && index < parts.size() ? QAccessible::queryAccessibleInterface(parts[index]) : nullptr;
}

int ScrollAreaAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child ? int(_parts().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
}

// In Qt's order: viewport, horizontal bar, vertical bar, corner.
QWidgetList ScrollAreaAccessible::_parts() const {
    const auto* area = static_cast<const QAbstractScrollArea*>(widget());
    QWidgetList parts;
    for (QWidget* part : {area->viewport(), area->horizontalScrollBar()->parentWidget(),
                          area->verticalScrollBar()->parentWidget(), area->cornerWidget()}) {
        if (part) {
            parts.append(part);
        }
    }
    return parts;
}
