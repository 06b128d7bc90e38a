#pragma once

#include "ui/paintable_widget.h"

struct UserRecord;

// A user's round avatar: the chosen emoji on its colour, or else the first letter of the name on the
// user's accent colour, with an optional online dot. Setting a property redraws it.
class Avatar : public PaintableWidget {
    Q_OBJECT
    Q_PROPERTY(int diameter READ diameter WRITE set_diameter)
    Q_PROPERTY(QString display_name READ display_name WRITE set_display_name)
    Q_PROPERTY(QString user_id READ user_id WRITE set_user_id)
    Q_PROPERTY(QString avatar_url READ avatar_url WRITE set_avatar_url)
    Q_PROPERTY(bool online READ online WRITE set_online)
  public:
    static constexpr int DEFAULT_DIAMETER = 80;
    // The name of a button that shows the signed-in user's own avatar.
    static const QString OWN_PROFILE;

    explicit Avatar(QWidget* parent = nullptr);

    // The avatar of a user as every list shows it; taps go through to what holds it. The signed-in
    // user never sees an online dot on their own avatar.
    static Avatar* create(const UserRecord& user, int size = DEFAULT_DIAMETER);
    // The name of a button that shows the user's avatar: "Profil von Anna", or OWN_PROFILE.
    static QString profile_button_name(const UserRecord& user);
    // What screen readers say of it, also as the description of a button that holds it: "Avatar:
    // Fuchs auf Orange", or "Avatar: Anfangsbuchstabe A".
    QString description() const;

    int diameter() const { return _diameter; }
    const QString& display_name() const { return _display_name; }
    const QString& user_id() const { return _user_id; }
    const QString& avatar_url() const { return _avatar_url; }
    bool online() const { return _online; }

    void set_diameter(int diameter);
    void set_display_name(const QString& name);
    void set_user_id(const QString& id);
    void set_avatar_url(const QString& url);
    void set_online(bool online);

    QSize sizeHint() const override { return {_diameter, _diameter}; }

    // The font for drawing an emoji at that size: the colour emoji font before the base font's
    // families, since a text font among the fallbacks may hold plain outlines of some emoji.
    static QFont emoji_font(const QFont& base, int pixel_size);

    void paint(QPainter& painter, const QRect& area) const override;

  private:
    struct Face {
        QColor fill;
        QString text;
        double text_factor;
        bool emoji = false;
    };

    Face _face() const;
    void _draw_text(QPainter& painter, QPointF centre, double radius, const Face& face) const;
    static void _draw_online_dot(QPainter& painter, QPointF centre, double radius);

    int _diameter = DEFAULT_DIAMETER;
    QString _display_name;
    QString _user_id;
    QString _avatar_url;
    bool _online = false;
};
