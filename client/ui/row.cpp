#include "ui/row.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetItem>

#include "ui/accessibility.h"
#include "ui/count_badge.h"
#include "ui/paintable_widget.h"
#include "ui/palette.h"
#include "ui/row_note.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

constexpr int INSET_X = 24;
constexpr int INSET_Y = 14;
constexpr int PART_SPACING = 22;
constexpr int LINE_SPACING = 2;
constexpr double DISABLED_OPACITY = 0.45;

// The fonts of the "HeadingLabel" and "MutedLabel" styles.
QFont title_font() {
    return ThemeBuilder::font(ThemeBuilder::SIZE_BODY, true);
}

QFont subtitle_font() {
    return ThemeBuilder::font(ThemeBuilder::SIZE_SMALL);
}

// As a label lays out one line: the line's extent rounded up, which may be a unit more than height().
int line_height(const QFont& font) {
    return QFontMetrics(font).boundingRect(QRect(0, 0, 1 << 16, 1 << 16), Qt::TextSingleLine, "X").height();
}

}  // namespace

Row::Row(const QString& title, const QString& subtitle, QWidget* leading, QWidget* trailing, QWidget* parent)
    : QAbstractButton(parent), _title(title), _subtitle(subtitle) {
    UI::set_variant(this, "RowButton");
    // As wide as its list, however long its texts; as tall as its content.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    _leading = _adopt(leading, true);
    _trailing = _adopt(trailing, false);
    _update_accessible_text();
}

Row::~Row() = default;

// A hidden child widget takes neither room nor the gap beside it, unless it keeps its size hidden.
bool Row::Part::exists() const {
    return (child && !child->isEmpty()) ||
           (drawn && (drawn->is_shown() || drawn->sizePolicy().retainSizeWhenHidden()));
}

// A part that the row can draw is drawn; anything else stays a child widget. Only the trailing
// one keeps its own taps.
Row::Part Row::_adopt(QWidget* widget, bool leading) {
    Part part;
    if (!widget) {
        return part;
    }
    auto* paintable = qobject_cast<PaintableWidget*>(widget);
    const bool passes_taps = leading || widget->testAttribute(Qt::WA_TransparentForMouseEvents);
    if (paintable && passes_taps) {
        paintable->set_host(this);
        part.drawn = paintable;
        return part;
    }
    widget->setParent(this);
    if (leading) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    part.child = std::make_unique<QWidgetItem>(widget);
    part.child->setAlignment(Qt::AlignVCenter);
    return part;
}

void Row::set_title(const QString& title) {
    _title = title;
    _texts_changed();
}

void Row::keep_title_end(qsizetype length) {
    _kept_title_end = qBound<qsizetype>(0, length, _title.size());
    update();
}

// A cut text ends in an ellipsis; a kept end follows it.
QString Row::shown_title() const {
    const int width = _text_area().width();
    if (_text_measures().title_width <= width) {
        return _title;
    }
    const QFontMetrics metrics(_text_measures().title_font);
    const QString end = _title.right(_kept_title_end);
    return metrics.elidedText(_title.chopped(_kept_title_end), Qt::ElideRight,
                              width - metrics.horizontalAdvance(end)) +
           end;
}

QString Row::shown_subtitle() const {
    const int width = _text_area().width();
    return _text_measures().subtitle_width <= width
               ? _subtitle
               : QFontMetrics(subtitle_font()).elidedText(_subtitle, Qt::ElideRight, width);
}

void Row::set_subtitle(const QString& subtitle) {
    _subtitle = subtitle;
    _texts_changed();
}

void Row::_texts_changed() {
    _measures.reset();
    _update_accessible_text();
    updateGeometry();
    update();
}

void Row::set_passive() {
    setFocusPolicy(Qt::NoFocus);
    Accessibility::set_role(this, QAccessible::Grouping);
}

void Row::set_subtitle_color(const QColor& colour) {
    _subtitle_colour = colour;
    update();
}

void Row::set_highlighted(bool highlighted) {
    _highlighted = highlighted;
    update();
}

QColor Row::subtitle_color() const {
    return _subtitle_colour.value_or(Palette::MUTED);
}

// A screen reader says the painted texts, and with them the counts of badges in the trailing place:
// "Anna, Hallo!, 2 neu".
void Row::_update_accessible_text() {
    QStringList parts = {_title};
    if (!_subtitle.isEmpty()) {
        parts.append(_subtitle);
    }
    for (const QString& badge : _trailing_badges()) {
        parts.append(CountBadge::spoken(badge));
    }
    setAccessibleName(parts.join(", "));
}

QStringList Row::_trailing_badges() const {
    QStringList badges;
    if (auto* note = qobject_cast<RowNote*>(_trailing.drawn); note && note->badge()) {
        badges.append(*note->badge());
    }
    if (_trailing.child) {
        QWidget* part = _trailing.child->widget();
        QList<CountBadge*> found = part->findChildren<CountBadge*>();
        if (auto* badge = qobject_cast<CountBadge*>(part)) {
            found.prepend(badge);
        }
        for (const CountBadge* badge : found) {
            badges.append(badge->text());
        }
    }
    return badges;
}

QSize Row::_part_size(const Part& part) const {
    if (part.drawn) {
        return part.drawn->drawn_size();
    }
    return part.child ? part.child->sizeHint() : QSize();
}

// Measured again when a text changes or the theme's fonts have been made anew for another text scale.
const Row::TextMeasures& Row::_text_measures() const {
    const QFont title = title_font();
    if (!_measures || _measures->title_font != title) {
        const QFont subtitle = subtitle_font();
        TextMeasures measures{
            .title_font = title,
            .title_width = QFontMetricsF(title).horizontalAdvance(_title),
            .subtitle_width = _subtitle.isEmpty() ? 0 : QFontMetricsF(subtitle).horizontalAdvance(_subtitle),
            .title_line = line_height(title),
            .subtitle_line = line_height(subtitle),
        };
        measures.height =
            measures.title_line + (_subtitle.isEmpty() ? 0 : LINE_SPACING + measures.subtitle_line);
        _measures = measures;
    }
    return *_measures;
}

// The parts side by side with PART_SPACING between them, the texts as wide as they are.
QSize Row::sizeHint() const {
    const TextMeasures& texts = _text_measures();
    int width = 2 * INSET_X + qRound(qMax(texts.title_width, texts.subtitle_width));
    int height = texts.height;
    for (const Part* part : {&_leading, &_trailing}) {
        if (part->exists()) {
            const QSize size = _part_size(*part);
            width += size.width() + PART_SPACING;
            height = qMax(height, size.height());
        }
    }
    return {width, qMax(UI::ROW_MIN_HEIGHT, height + 2 * INSET_Y)};
}

QSize Row::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void Row::set_rounded_ends(Qt::Edges ends, double radius) {
    _rounded_ends = ends;
    _radius = radius;
    update();
}

// A trailing widget whose size changes asks its parent to lay out again. The row draws everything
// itself, so the style sheet's polish, a good part of what showing a widget costs, is left out.
bool Row::event(QEvent* event) {
    if (event->type() == QEvent::Polish) {
        return true;
    }
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        _place_children();
    }
    return QAbstractButton::event(event);
}

bool Row::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void Row::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    _place_children();
}

QRect Row::_content() const {
    return rect().adjusted(INSET_X, INSET_Y, -INSET_X, -INSET_Y);
}

// A part's column: at the left or right end, as tall as the content, the part centred in it.
QRect Row::_part_area(const Part& part, bool leading) const {
    const QRect content = _content();
    const int width = _part_size(part).width();
    return {leading ? content.left() : content.right() + 1 - width, content.top(), width, content.height()};
}

QRect Row::_text_area() const {
    QRect area = _content();
    if (_leading.exists()) {
        area.setLeft(_part_area(_leading, true).right() + 1 + PART_SPACING);
    }
    if (_trailing.exists()) {
        area.setRight(_part_area(_trailing, false).left() - 1 - PART_SPACING);
    }
    const int height = _text_measures().height;
    return {area.left(), area.top() + (area.height() - height) / 2, area.width(), height};
}

void Row::_place_children() {
    for (const auto& [part, leading] : {std::pair{&_leading, true}, std::pair{&_trailing, false}}) {
        if (part->child) {
            part->child->setGeometry(_part_area(*part, leading));
        }
    }
}

void Row::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    _paint_background(painter);
    for (const auto& [part, leading] : {std::pair{&_leading, true}, std::pair{&_trailing, false}}) {
        if (part->drawn && part->drawn->is_shown()) {
            const QRect column = _part_area(*part, leading);
            const QSize size = _part_size(*part);
            part->drawn->paint(
                painter,
                QRect(QPoint(column.left(), column.top() + (column.height() - size.height()) / 2), size));
        }
    }
    _paint_texts(painter);
    if (hasFocus()) {
        _paint_focus_ring(painter);
    }
}

// The "RowButton" looks: resting, hovered, pressed, checked or highlighted, and disabled.
QColor Row::_background() const {
    if (isDown() || isChecked() || _highlighted) {
        return Palette::PRIMARY_SOFT;
    }
    if (!isEnabled()) {
        QColor faded = Palette::SURFACE;
        faded.setAlphaF(faded.alphaF() * DISABLED_OPACITY);
        return faded;
    }
    return underMouse() ? Palette::SURFACE_HOVER : Palette::SURFACE;
}

void Row::_paint_background(QPainter& painter) const {
    if (!_rounded_ends) {
        painter.fillRect(rect(), _background());
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(_shape(), _background());
    painter.restore();
}

// Single lines, cut with an ellipsis at the width they have now; a text that fits is drawn as it is.
// A disabled row's texts fade as a disabled button's do.
void Row::_paint_texts(QPainter& painter) const {
    const QRect area = _text_area();
    const TextMeasures& texts = _text_measures();
    const double opacity = isEnabled() ? 1.0 : DISABLED_OPACITY;
    const auto draw_line = [&painter, &area, opacity](const QFont& font, QColor colour, int top, int height,
                                                      const QString& text) {
        colour.setAlphaF(colour.alphaF() * opacity);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRect(area.left(), top, area.width(), height),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };
    draw_line(texts.title_font, Palette::INK, area.top(), texts.title_line, shown_title());
    if (!_subtitle.isEmpty()) {
        draw_line(subtitle_font(), subtitle_color(), area.top() + texts.title_line + LINE_SPACING,
                  texts.subtitle_line, shown_subtitle());
    }
}

// As the style sheet rings a focused button, inside the row's outline, rounded ends included.
void Row::_paint_focus_ring(QPainter& painter) const {
    QPainterPath outline;
    outline.addRect(QRectF(rect()));
    if (_rounded_ends) {
        outline = outline.intersected(_shape());
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(outline);
    painter.strokePath(outline, QPen(Palette::PRIMARY, 2 * ThemeBuilder::FOCUS_RING));
    painter.restore();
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
