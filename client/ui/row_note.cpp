/*
 * Measures and paints one right-aligned line of text with an optional count badge below it.
 * sizeHint() and paint() take the same font, line height and badge size, so the room asked for
 * matches what is drawn. The setters store their value and then call changed(), since both can
 * alter that size.
 */
#include "ui/row_note.h"

#include <QPainter>

#include "ui/count_badge.h"
#include "ui/palette.h"
#include "ui/theme_builder.h"

namespace {

// What a vertical layout leaves between the text and the badge.
constexpr int BADGE_SPACING = 6;

// The fonts of the "MutedLabel" and "HeadingLabel" styles.
QFont muted_font() {
    return ThemeBuilder::font(ThemeBuilder::SIZE_SMALL);
}

QFont heading_font() {
    return ThemeBuilder::font(ThemeBuilder::SIZE_BODY, true);
}

}  // namespace

RowNote::RowNote(const QString& text, Look look, QWidget* parent)
    : PaintableWidget(parent), _text(text), _look(look) {
    // Row draws a trailing part itself only when this is set; otherwise the note would become a
    // child widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RowNote::set_count(int count) {
    _badge = CountBadge::text_for(count);
    changed();
}

void RowNote::set_widest(const QString& widest) {
    _widest = widest;
    changed();
}

QFont RowNote::_font() const {
    return _look == Look::Heading ? heading_font() : muted_font();
}

// As a label lays out one line: the line's extent rounded up.
int RowNote::_text_height() const {
    return QFontMetrics(_font())
        .boundingRect(QRect(0, 0, 1 << 16, 1 << 16), Qt::TextSingleLine, "X")
        .height();
}

QSize RowNote::sizeHint() const {
    const QFontMetrics metrics(_font());
    // _widest only reserves width and is not painted.
    QSize size(qMax(metrics.horizontalAdvance(_text), metrics.horizontalAdvance(_widest)), _text_height());
    if (_badge) {
        const QSize badge = CountBadge::size_for(*_badge);
        // A text 40 by 20 with a badge 24 by 24 needs 40 by 50, the gap of 6 included.
        size = QSize(qMax(size.width(), badge.width()), size.height() + BADGE_SPACING + badge.height());
    }
    return size;
}

void RowNote::paint(QPainter& painter, const QRect& area) const {
    const QSize size = sizeHint();
    // Centres text and badge as one block: 50 high in an area of 70, it starts 10 down.
    const QRect content(area.left(), area.top() + (area.height() - size.height()) / 2, area.width(),
                        size.height());
    painter.save();
    painter.setFont(_font());
    painter.setPen(_look == Look::Heading ? Palette::INK : Palette::MUTED);
    painter.drawText(QRect(content.left(), content.top(), content.width(), _text_height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, _text);
    painter.restore();
    if (_badge) {
        const QSize badge = CountBadge::size_for(*_badge);
        // right() and bottom() of a QRect name its last unit, so the + 1 sets the badge flush in
        // the corner.
        CountBadge::paint(
            painter,
            QRect(QPoint(content.right() + 1 - badge.width(), content.bottom() + 1 - badge.height()), badge),
            *_badge);
    }
}
