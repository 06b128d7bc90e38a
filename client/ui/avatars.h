#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// A chosen avatar: an emoji motif on one of the fixed colours.
struct AvatarChoice {
    QString motif;
    QString emoji;
    QColor color;
    int color_index = 0;
};

// The avatar text stored in every account ("fox:3": motif key, colon, colour index) and its tables.
// Every client reads the same text, so the format and the tables' order never change.
class Avatars {
  public:
    // Motif key and emoji, in the order of the avatar picker.
    static const QList<std::pair<QString, QString>> MOTIFS;
    static const QList<QColor> COLORS;
    // What screen readers call each motif, by key, and each colour, in the order of COLORS.
    static const QHash<QString, QString> MOTIF_NAMES;
    static const QStringList COLOR_NAMES;

    static QString make_url(const QString& motif, int color_index);
    // None for the empty text and for every text that is not a valid choice.
    static std::optional<AvatarChoice> parse(const QString& avatar_url);
    // "Fuchs auf Orange" for a valid choice, else empty.
    static QString describe(const QString& avatar_url);

    Avatars() = delete;

  private:
    static std::optional<QString> _emoji(const QString& motif);
};
