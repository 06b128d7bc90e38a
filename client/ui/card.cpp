#include "ui/card.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/palette.h"
#include "ui/row.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

// The height of the separator style.
constexpr int SEPARATOR_HEIGHT = 2;

// The ends of a card that the part at index lies on.
Qt::Edges card_ends(qsizetype index, qsizetype count) {
    Qt::Edges ends;
    if (index == 0) {
        ends |= Qt::TopEdge;
    }
    if (index == count - 1) {
        ends |= Qt::BottomEdge;
    }
    return ends;
}

}  // namespace

// The card draws its own rounded background, and only rows paint over its corners, so only the first
// and last row are rounded. Other parts at an end are cut to the shape by a mask, since a parent
// cannot paint over its children.
Card::Card(const QList<QWidget*>& parts, QWidget* parent) : Card(parts.size(), {}, parent) {
    for (QWidget* part : parts) {
        _add(part);
    }
}

Card::Card(qsizetype count, PartMaker make, QWidget* parent)
    : QFrame(parent), _count(count), _make(std::move(make)) {
    UI::set_variant(this, "Card");
    // Growing by rows repaints only the room it gains, not the rows already drawn.
    setAttribute(Qt::WA_StaticContents);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(SEPARATOR_HEIGHT);
    stack->setSizeConstraint(QLayout::SetMinimumSize);
}

void Card::_add(QWidget* part) {
    layout()->addWidget(part);
    const Qt::Edges ends = card_ends(_built, _count);
    if (auto* row = qobject_cast<Row*>(part)) {
        row->set_rounded_ends(ends, ThemeBuilder::RADIUS);
    } else if (ends) {
        part->installEventFilter(this);
    }
    ++_built;
}

// Only parts at an end are watched.
bool Card::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        auto* part = static_cast<QWidget*>(watched);
        _clip(part, card_ends(layout()->indexOf(part), _count));
    }
    return QFrame::eventFilter(watched, event);
}

// A rounded rectangle that reaches past every end that stays square, as a row's shape does.
void Card::_clip(QWidget* part, Qt::Edges ends) {
    const int radius = ThemeBuilder::RADIUS;
    QRect shape = part->rect();
    if (!ends.testFlag(Qt::TopEdge)) {
        shape.setTop(shape.top() - radius);
    }
    if (!ends.testFlag(Qt::BottomEdge)) {
        shape.setBottom(shape.bottom() + radius);
    }
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    // Within the part: a mask past its sides would hide what its neighbours draw there.
    part->setMask(QRegion(path.toFillPolygon().toPolygon()).intersected(part->rect()));
}

// Shown in this frame, rather than by the queued show that the layout would post, and below the
// parts before until the layout places it: shown where a new widget starts, over the first parts,
// it would have them all drawn again.
QWidget* Card::build_next() {
    QWidget* part = _make(_built);
    _add(part);
    if (isVisible()) {
        part->setGeometry(0, height(), width(), part->sizeHint().height());
        part->show();
    }
    return part;
}

// A card that no list builds shows all its parts at once.
void Card::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    while (!_on_demand && has_unbuilt()) {
        build_next();
    }
}

QList<QRect> Card::separators() const {
    QList<QRect> lines;
    const QWidget* above = nullptr;
    for (int index = 0; index < layout()->count(); ++index) {
        const QWidget* part = layout()->itemAt(index)->widget();
        if (!part || part->isHidden()) {
            continue;
        }
        if (above) {
            lines.append(QRect(0, above->geometry().bottom() + 1, width(),
                               part->y() - above->geometry().bottom() - 1));
        }
        above = part;
    }
    return lines;
}

void Card::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    for (const QRect& line : separators()) {
        painter.fillRect(line, Palette::LINE);
    }
}
