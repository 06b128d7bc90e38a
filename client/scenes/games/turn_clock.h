#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

class MatchHost;
class QLabel;
class QPushButton;

// The time left for the current turn and, while another player is on turn, "Anstupsen" to hurry
// them. A match page places it next to whose turn it is; it loads the match itself whenever the page
// is shown, on the match's notifications and once a minute while shown, so pages feed it nothing. Hidden
// while the match is over or its record carries no deadline.
class TurnClock : public QWidget {
    Q_OBJECT
  public:
    static constexpr int REFRESH_MS = 60 * 1000;
    static const QString NUDGE;

    TurnClock(MatchHost* page, QString match_id, QWidget* parent = nullptr);

    // Shows the record as it stands now; the load calls it too.
    void show_match(const QJsonObject& match);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QCoro::Task<> _load();
    QCoro::Task<> _nudge();
    void _render();

    MatchHost* _page;
    QString _match_id;
    QJsonObject _match;
    QLabel* _time_left = nullptr;
    QPushButton* _nudge_button = nullptr;
    QTimer _refresh;
    int _load_id = 0;
};
