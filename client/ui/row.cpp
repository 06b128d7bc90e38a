#include "ui/row.h"

#include <QHBoxLayout>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include "ui/elided_label.h"
#include "ui/ui.h"

namespace {

constexpr int INSET_X = 24;
constexpr int INSET_Y = 14;
constexpr int PART_SPACING = 22;
constexpr int LINE_SPACING = 2;

}  // namespace

// Everything but the trailing widget lets pointer input through to the row itself.
Row::Row(const QString& title, const QString& subtitle, QWidget* leading, QWidget* trailing, QWidget* parent)
    : QPushButton(parent) {
    UI::set_variant(this, "RowButton");
    // As wide as its list, however long its texts; as tall as its content.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(INSET_X, INSET_Y, INSET_X, INSET_Y);
    line->setSpacing(PART_SPACING);
    if (leading) {
        leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(leading, 0, Qt::AlignVCenter);
    }
    line->addWidget(_text_column(title, subtitle), 1, Qt::AlignVCenter);
    if (trailing) {
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

QWidget* Row::_text_column(const QString& title, const QString& subtitle) {
    auto* column = new QWidget;
    column->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(LINE_SPACING);
    _title_label = new ElidedLabel(title);
    UI::set_variant(_title_label, "HeadingLabel");
    lines->addWidget(_title_label);
    if (!subtitle.isEmpty()) {
        _subtitle_label = new ElidedLabel(subtitle);
        UI::set_variant(_subtitle_label, "MutedLabel");
        lines->addWidget(_subtitle_label);
    }
    return column;
}

// The content's layout decides, so the row grows with taller content and never shrinks below the minimum.
QSize Row::sizeHint() const {
    return layout()->sizeHint().expandedTo({0, UI::ROW_MIN_HEIGHT});
}

QSize Row::minimumSizeHint() const {
    return layout()->minimumSize().expandedTo({0, UI::ROW_MIN_HEIGHT});
}

void Row::set_rounded_ends(Qt::Edges ends, double radius) {
    _rounded_ends = ends;
    _radius = radius;
    update();
}

// The style draws the row as usual, inside a smooth clip; clipping only the row's own painting costs
// next to nothing, unlike clipping the whole card offscreen.
void Row::paintEvent(QPaintEvent* event) {
    if (!_rounded_ends) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(_shape());
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButton, option);
}

// A rounded rectangle that reaches past every end that stays square, so only its rounded ends show.
QPainterPath Row::_shape() const {
    QRectF shape(rect());
    if (!_rounded_ends.testFlag(Qt::TopEdge)) {
        shape.setTop(shape.top() - _radius);
    }
    if (!_rounded_ends.testFlag(Qt::BottomEdge)) {
        shape.setBottom(shape.bottom() + _radius);
    }
    QPainterPath path;
    path.addRoundedRect(shape, _radius, _radius);
    return path;
}
