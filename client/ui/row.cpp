#include "ui/row.h"

#include <QHBoxLayout>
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
