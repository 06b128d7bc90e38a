#include "scenes/games/dice/die_button.h"

#include <QHash>
#include <QPainter>
#include <QPropertyAnimation>
#include <QtMath>

#include "ui/palette.h"
#include "ui/svg_image.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

constexpr double HELD_BORDER = 5;
constexpr double HELD_RADIUS = 26;
// The face keeps this margin inside the die's square, held or not, so that it does not move.
constexpr double FACE_MARGIN = 14;
constexpr double DIMMED_OPACITY = 0.4;
constexpr double UNROLLED_RADIUS = 18;

const QStringList FACE_WORDS = {"noch nicht gewürfelt", "eins", "zwei", "drei", "vier", "fünf", "sechs"};

// Rendered once per face and size: the animation redraws the faces every few frames. There are
// images for the faces 1 to 6 only.
QPixmap face_image(int face, int size) {
    if (face < 1 || face > 6) {
        return {};
    }
    static QHash<QPair<int, int>, QPixmap> cache;
    const auto key = qMakePair(face, size);
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        found = cache.insert(
            key, SvgImage::render(QString(":/assets/images/dice-%1.svg").arg(face), {size, size}));
    }
    return *found;
}

}  // namespace

DieButton::DieButton(int index, int size, QWidget* parent)
    : QAbstractButton(parent), _index(index), _size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches it; a tap leaves the focus where it was, so that Space keeps rolling.
    setFocusPolicy(Qt::TabFocus);
    _make_badge();
    _pop = new QPropertyAnimation(this, "scale", this);
    _pop->setDuration(POP_MS);
    _pop->setStartValue(POP_SCALE);
    _pop->setEndValue(1.0);
    _pop->setEasingCurve(QEasingCurve::OutBack);
    _name_for_screen_readers();
}

void DieButton::set_size(int size) {
    if (size == _size) {
        return;
    }
    _size = size;
    _make_badge();
    updateGeometry();
    update();
}

// Styled now rather than at the first hold, which would make the first tap slow.
void DieButton::_make_badge() {
    const bool shown = _held;
    delete _badge;
    _badge = UI::icon_badge("lock", qRound(_design_share(BADGE_SIZE)), Palette::PRIMARY, QColor(Qt::white));
    _badge->setParent(this);
    _badge->move(0, 0);
    _badge->setVisible(shown);
    _badge->ensurePolished();
}

QSize DieButton::sizeHint() const {
    return {_size + 2 * BADGE_OVERHANG, _size + 2 * BADGE_OVERHANG};
}

void DieButton::set_face(int face) {
    if (face != _face || _tumbling) {
        _face = face;
        _tumbling = false;
        _name_for_screen_readers();
        update();
    }
}

void DieButton::tumble(int face, double radians) {
    _face = face;
    _tilt = radians;
    if (!_tumbling) {
        _tumbling = true;
        _name_for_screen_readers();
    }
    update();
}

void DieButton::set_tilt(double radians) {
    if (radians != _tilt) {
        _tilt = radians;
        update();
    }
}

void DieButton::set_scale(double scale) {
    _scale = scale;
    update();
}

void DieButton::set_held(bool held) {
    if (held != _held) {
        _held = held;
        _badge->setVisible(held);
        _name_for_screen_readers();
        update();
    }
}

void DieButton::set_dimmed(bool dimmed) {
    if (dimmed != _dimmed) {
        _dimmed = dimmed;
        _name_for_screen_readers();
        update();
    }
}

void DieButton::pop() {
    _pop->stop();
    _pop->start();
}

QString DieButton::face_word(int face) {
    return FACE_WORDS.value(face, FACE_WORDS.first());
}

void DieButton::_name_for_screen_readers() {
    QString name = QString("Würfel %1: ").arg(_index + 1);
    if (_tumbling) {
        name += "wird gewürfelt";
    } else if (_dimmed && _face > 0) {
        name += QString("%1, zuletzt %2").arg(face_word(0), face_word(_face));
    } else {
        name += face_word(_face);
    }
    if (_held) {
        name += ", gehalten";
    }
    setAccessibleName(name);
}

QRectF DieButton::_square() const {
    return {double(BADGE_OVERHANG), double(BADGE_OVERHANG), double(_size), double(_size)};
}

void DieButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setOpacity(_dimmed ? DIMMED_OPACITY : 1.0);
    if (_held) {
        _draw_held_look(painter);
    }
    if (hasFocus()) {
        _draw_focus_ring(painter);
    }
    const QPointF centre = _square().center();
    painter.translate(centre);
    painter.rotate(qRadiansToDegrees(_tilt));
    painter.scale(_scale, _scale);
    painter.translate(-centre);
    _draw_face(painter);
}

// The border lies inside the square, so the held die takes no more room than a free one.
void DieButton::_draw_held_look(QPainter& painter) const {
    const double border = _design_share(HELD_BORDER);
    const double radius = _design_share(HELD_RADIUS);
    const double half = border / 2;
    painter.setPen(QPen(Palette::PRIMARY, border));
    painter.setBrush(Palette::PRIMARY_SOFT);
    painter.drawRoundedRect(_square().adjusted(half, half, -half, -half), radius, radius);
}

// Around the square, in the room the badge overhang leaves, so that it covers neither face nor hold.
void DieButton::_draw_focus_ring(QPainter& painter) const {
    const double half = ThemeBuilder::FOCUS_RING / 2.0;
    painter.save();
    painter.setOpacity(1.0);
    painter.setPen(QPen(Palette::PRIMARY, ThemeBuilder::FOCUS_RING));
    painter.setBrush(Qt::NoBrush);
    const double radius = _design_share(HELD_RADIUS);
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

// A die not yet rolled has no face image: an empty outline keeps its place.
void DieButton::_draw_face(QPainter& painter) const {
    const double margin = _design_share(FACE_MARGIN);
    const QRectF place = _square().adjusted(margin, margin, -margin, -margin);
    const QPixmap image = face_image(_face, int(place.width()));
    if (image.isNull()) {
        const double radius = _design_share(UNROLLED_RADIUS);
        painter.setPen(QPen(Palette::LINE, _design_share(HELD_BORDER)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(place, radius, radius);
        return;
    }
    QRectF drawn(QPointF(), image.deviceIndependentSize());
    drawn.moveCenter(place.center());
    painter.drawPixmap(drawn.topLeft(), image);
}
