#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

class MatchHost;
class QLabel;
class ElidedButton;

// The time left for the current turn and, while another player is on turn, "Anstupsen" to hurry
// them. A match page places it next to whose turn it is; it follows every record of the match that
// the server answers the page, and counts down once a minute, so pages feed it nothing. Hidden while
// the match is over or its record carries no deadline.
class TurnClock : public QWidget {
    Q_OBJECT
  public:
    static constexpr int COUNTDOWN_MS = 60 * 1000;
    static const QString NUDGE;

    TurnClock(MatchHost* page, QString match_id, QWidget* parent = nullptr);

    // Shows the record as it stands now; the load calls it too.
    void show_match(const QJsonObject& match);
    // The nudge button, whose height the line keeps, follows the page's height.
    void fit_height(double scale);

  private:
    QCoro::Task<> _nudge();
    void _render();

    MatchHost* _page;
    QString _match_id;
    QJsonObject _match;
    QLabel* _time_left = nullptr;
    ElidedButton* _nudge_button = nullptr;
    QTimer _countdown;
};
