#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include "services/user_record.h"

// Each player's disc in the colour of the player's avatar. Two avatars of one colour would make the
// board unreadable, so the second player then takes the next accent that differs.
class DiscColours {
  public:
    static QHash<QString, QColor> of(const QStringList& players, const QHash<QString, UserRecord>& users);

    DiscColours() = delete;

  private:
    static QColor _avatar_colour(const QString& id, const QHash<QString, UserRecord>& users);
};
