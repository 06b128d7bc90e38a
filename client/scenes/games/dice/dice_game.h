#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "scenes/games/dice/dice_board.h"
#include "scenes/games/match_host.h"
#include "scenes/pages/page.h"
#include "services/call_result.h"
#include "services/user_record.h"

class QAbstractButton;
class QScrollArea;
class DicePlayersStrip;
class DiceResultCard;
class DiceSheet;
class DiceTray;
class TurnClock;

// The match screen of the game "dice". It holds no rules: it loads the match record, lets the user
// hold dice and pick a category, sends rolls and scores, and has its parts render whatever record
// comes back. The content scrolls (players' strip or result, then the score sheet); the dice tray
// stays below it. Keys play too, wherever the focus is in the page: 1-5 hold, R rolls, the arrows
// pick a row; Space rolls and Enter scores unless a focused control takes them as its press. Tab
// reaches every control.
class DiceGamePage : public Page, public MatchHost {
    Q_OBJECT
  public:
    using Holds = DiceBoard::Holds;
    // Seconds on a steady clock.
    using Clock = std::function<double()>;

    static constexpr double ROLL_MIN_SECONDS = 0.5;
    static constexpr int ROLL_FRAME_MS = 70;

    // What a roll's minimum time on screen is measured with; tests put in their own.
    static Clock clock;

    QString match_id;

    explicit DiceGamePage(QWidget* parent = nullptr);

    void on_shown() override;
    void on_notification(const ServerNotification& notification) override;

    QWidget* page_widget() override { return this; }
    void toast(const QString& text) override;

  signals:
    // A match record, or a failed load's panel, is on screen.
    void rendered();

  protected:
    void build() override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // State and flow.
    QCoro::Task<> _load();
    QCoro::Task<> _set_match(QJsonObject match);
    QCoro::Task<> _roll();
    QCoro::Task<> _score();
    QCoro::Task<CallResult> _submit(QJsonObject move);
    QCoro::Task<> _animate_roll(Holds hold);
    void _toggle_hold(int die);
    void _pick(const QString& key);
    void _move_selection(int step);
    void _open_menu();
    void _open_history();
    void _rematch();
    // What the parts render from: the record with holds, selection and flags.
    DiceBoard _board() const;

    // Keys and focus.
    void _add_play_keys();
    bool _play_key(int key);
    bool _note_focus_place();
    void _restore_focus_place();
    void _leave_the_back_button();

    // Rendering.
    QWidget* _build_content();
    void _watch_the_scroll_area();
    // The sheet of a running match fits what the screen shows of it above the tray, where it can.
    void _fit_sheet();
    // An appearing scroll bar takes its width from the list's inset, not from the sheet.
    void _keep_the_width();
    void _show();
    void _show_tray();
    void _show_error(const QString& text);
    void _drop_error();

    QJsonObject _match;
    QHash<QString, UserRecord> _users;
    Holds _held = Holds(DiceBoard::DICE, false);
    QString _selected;
    bool _busy = false;
    bool _rolling = false;
    int _load_id = 0;
    // Each roll animation has its number; a loop whose number is no longer current ends.
    int _animation_id = 0;
    // Where the keyboard focus was in the page: renderings replace the rows and hide or disable
    // tray controls, and the focus comes back there (a row by its key) once it can.
    struct FocusPlace {
        QPointer<QWidget> control;
        QString row_key;
    };
    FocusPlace _focus_place;
    bool _shown_before = false;

    QWidget* _content = nullptr;
    QPointer<QWidget> _error;
    DicePlayersStrip* _strip = nullptr;
    DiceResultCard* _result = nullptr;
    DiceSheet* _sheet = nullptr;
    DiceTray* _tray = nullptr;
    TurnClock* _clock = nullptr;
    QScrollArea* _area = nullptr;
    QMargins _list_margins;
    QAbstractButton* _back_button = nullptr;
    QAbstractButton* _menu_button = nullptr;
};
