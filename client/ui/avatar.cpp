/*
 * Paints a user's round picture from a name, an id, an avatar text and an online flag. The setters
 * store their value and call changed(); those for the name and the avatar text also renew the
 * accessible name, because description() is built from these two. When painting, _face() picks the
 * fill and the text, _draw_text() centres that text, and the online dot comes last so that it lies
 * over the circle.
 */
#include "ui/avatar.h"

#include <QPainter>

#include "services/backend.h"
#include "services/services.h"
#include "ui/avatars.h"
#include "ui/palette.h"
#include "ui/theme_builder.h"

namespace {

// These scale with the circle's radius, except DOT_RING, which is in pixels. At the default
// diameter of 80 the radius is 40, so an emoji is 42 pixels, a letter 38 and the dot's own radius
// 11.2.
constexpr double EMOJI_FACTOR = 1.05;
constexpr double LETTER_FACTOR = 0.95;
constexpr double DOT_FACTOR = 0.28;
constexpr double DOT_OFFSET = 0.7;
constexpr double DOT_RING = 3;
const QString EMOJI_FAMILY = QStringLiteral("Noto Color Emoji");

void fill_circle(QPainter& painter, QPointF centre, double radius, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

}  // namespace

const QString Avatar::OWN_PROFILE = QStringLiteral("Dein Profil");

Avatar::Avatar(QWidget* parent) : PaintableWidget(parent) {
    setMinimumSize(_diameter, _diameter);
}

Avatar* Avatar::create(const UserRecord& user, int size) {
    auto* avatar = new Avatar;
    avatar->set_diameter(size);
    avatar->set_display_name(Backend::name_of(user));
    avatar->set_user_id(user.id);
    avatar->set_avatar_url(user.avatar_url);
    // The dot goes while the connection is down and comes back with it.
    const Backend& backend = Services::backend();
    avatar->set_online(backend.shows_online(user));
    // Only a user whose record says online can gain or lose the dot with the connection. The
    // lambda keeps its own copy of the record, and with the avatar as context the connection ends
    // when the avatar is destroyed.
    if (user.online) {
        QObject::connect(&backend, &Backend::connection_changed, avatar,
                         [avatar, user, &backend] { avatar->set_online(backend.shows_online(user)); });
    }
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    return avatar;
}

QString Avatar::profile_button_name(const UserRecord& user) {
    // Without the check for an empty id, a record that has none would match an equally empty
    // user_id().
    if (!user.id.isEmpty() && user.id == Services::backend().user_id()) {
        return OWN_PROFILE;
    }
    return QString("Profil von %1").arg(Backend::name_of(user));
}

void Avatar::set_diameter(int diameter) {
    _diameter = diameter;
    setMinimumSize(diameter, diameter);
    changed();
}

QString Avatar::description() const {
    if (const QString choice = Avatars::describe(_avatar_url); !choice.isEmpty()) {
        return "Avatar: " + choice;
    }
    // With no valid choice _face() takes its letter branch, so this is the name's first letter, or
    // empty for a blank name.
    const QString letter = _face().text;
    return letter.isEmpty() ? QString("Avatar") : "Avatar: Anfangsbuchstabe " + letter;
}

void Avatar::set_display_name(const QString& name) {
    _display_name = name;
    setAccessibleName(description());
    changed();
}

void Avatar::set_user_id(const QString& id) {
    _user_id = id;
    changed();
}

void Avatar::set_avatar_url(const QString& url) {
    _avatar_url = url;
    setAccessibleName(description());
    changed();
}

void Avatar::set_online(bool online) {
    _online = online;
    changed();
}

// The circle follows the widget's area, not the diameter, so a layout that stretches it draws it larger.
void Avatar::paint(QPainter& painter, const QRect& area) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(area).center();
    // The shorter side decides, so the circle fits a stretched area: 100 by 60 gives a radius of
    // 30.
    const double radius = qMin(area.width(), area.height()) / 2.0;
    const Face face = _face();
    fill_circle(painter, centre, radius, face.fill);
    if (!face.text.isEmpty()) {
        _draw_text(painter, centre, radius, face);
    }
    if (_online) {
        _draw_online_dot(painter, centre, radius);
    }
    painter.restore();
}

Avatar::Face Avatar::_face() const {
    // A valid choice settles both colour and text; name and id count only when parse() refuses the
    // avatar text.
    if (const std::optional<AvatarChoice> choice = Avatars::parse(_avatar_url)) {
        return {choice->color, choice->emoji, EMOJI_FACTOR, true};
    }
    const QColor fill = _user_id.isEmpty() ? Palette::MUTED : Palette::accent_for(_user_id);
    const QString name = _display_name.trimmed();
    // One code point, which may be two UTF-16 units.
    const QString letter =
        name.isEmpty() ? QString() : name.left(name.front().isHighSurrogate() ? 2 : 1).toUpper();
    return {fill, letter, LETTER_FACTOR};
}

// Centred both ways by the font's measures, so that letters and emoji sit alike.
void Avatar::_draw_text(QPainter& painter, QPointF centre, double radius, const Face& face) const {
    // A font's pixel size must be above zero, so even a tiny area gets 1.
    const int size = qMax(1, int(radius * face.text_factor));
    // The theme's font by name: a row draws its avatar without giving it a style.
    const QFont base = ThemeBuilder::font(ThemeBuilder::SIZE_BODY);
    QFont text_font = face.emoji ? emoji_font(base, size) : base;
    text_font.setPixelSize(size);
    const QFontMetricsF metrics(text_font);
    const double left = centre.x() - metrics.horizontalAdvance(face.text) / 2;
    // drawText() takes the baseline, not the top. With an ascent of 30 and a descent of 10 it lies
    // 10 below the centre, so the text reaches 20 above and 20 below it.
    const double baseline = centre.y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.setFont(text_font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(left, baseline), face.text);
}

QFont Avatar::emoji_font(const QFont& base, int pixel_size) {
    QFont emoji = base;
    emoji.setFamilies(QStringList{EMOJI_FAMILY} + base.families());
    emoji.setPixelSize(pixel_size);
    return emoji;
}

void Avatar::_draw_online_dot(QPainter& painter, QPointF centre, double radius) {
    const double dot = DOT_FACTOR * radius;
    // The equal shift right and down puts the dot almost on the circle's edge: for a radius of 40
    // it is 28 each way, about 39.6 from the centre.
    const QPointF dot_centre = centre + QPointF(DOT_OFFSET * radius, DOT_OFFSET * radius);
    // The larger circle goes first; what the dot leaves uncovered is the ring that sets it off
    // from the avatar.
    fill_circle(painter, dot_centre, dot + DOT_RING, Palette::SURFACE);
    fill_circle(painter, dot_centre, dot, Palette::PRIMARY);
}
