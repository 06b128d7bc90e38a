#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "scenes/games/match_host.h"
#include "scenes/pages/page.h"
#include "services/call_result.h"
#include "services/user_record.h"

class DieButton;
class QLabel;
class QAbstractButton;
class QPushButton;
class QFrame;
struct SheetCell;
class SheetRow;

// The match screen of the game "dice". It holds no rules: it loads the match record, lets the user
// hold dice and pick a category, sends rolls and scores, and renders whatever record comes back.
// The content scrolls (score strip or result, then the score sheet); the dice tray stays below it.
// Keys play too, wherever the focus is in the page: 1-5 hold, R rolls, the arrows pick a row; Space
// rolls and Enter scores unless a focused control takes them as its press. Tab reaches every control.
class DiceGamePage : public Page, public MatchHost {
    Q_OBJECT
  public:
    // One flag per die, five of them.
    using Holds = QList<bool>;
    static constexpr int DICE = 5;
    // Seconds on a steady clock.
    using Clock = std::function<double()>;

    static const QStringList UPPER;
    static const QStringList LOWER;
    static const QHash<QString, int> UPPER_FACE;
    static const QHash<QString, QString> LABELS;
    static const QHash<QString, QString> NAMES;
    static constexpr int BONUS_THRESHOLD = 63;
    static constexpr int ROUNDS = 13;
    static constexpr int ROW_HEIGHT = 80;
    static constexpr int DIE_SIZE = 120;
    static constexpr double ROLL_MIN_SECONDS = 0.5;
    static constexpr int ROLL_FRAME_MS = 70;
    static constexpr double MAX_TILT = 0.25;

    // What a roll's minimum time on screen is measured with; tests put in their own.
    static Clock clock;

    QString match_id;

    explicit DiceGamePage(QWidget* parent = nullptr);

    void on_shown() override;
    void on_notification(const ServerNotification& notification) override;

    QWidget* page_widget() override { return this; }
    void toast(const QString& text) override;

  protected:
    void build() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    friend class TestDiceGame;
    friend class TestDiceRendering;
    friend class DiceBench;

    // State and flow.
    QCoro::Task<> _load();
    QCoro::Task<> _set_match(QJsonObject match);
    QCoro::Task<> _roll();
    QCoro::Task<> _score();
    QCoro::Task<CallResult> _submit(QJsonObject move);
    QCoro::Task<> _animate_roll(Holds hold);
    void _tumble(const Holds& hold);
    void _pop_dice(const Holds& hold);
    void _toggle_hold(int die);
    void _pick(const QString& key);
    void _move_selection(int step);
    void _add_play_keys();
    bool _play_key(int key);
    bool _note_focus_place();
    void _restore_focus_place();
    void _leave_the_back_button();
    void _open_menu();
    void _open_history();
    void _rematch();
    QStringList _ordered_players() const;
    QString _short_name(const QString& user_id) const;

    // What the record says, as the enabling rules read it.
    QJsonObject _state() const;
    QJsonObject _sheet_of(const QString& user_id) const;
    bool _active() const;
    bool _my_turn() const;
    bool _rolled() const;
    int _rolls_left() const;
    bool _has_preview(const QString& key) const;
    bool _selectable(const QString& key) const;
    bool _can_hold() const;
    bool _can_roll() const;
    bool _can_score() const;
    QString _my_id() const;

    // Rendering: the scrolling content.
    void _show();
    void _show_error(const QString& text);
    void _replace_content(QWidget* content);
    QWidget* _score_strip();
    QString _last_turn_sentence() const;
    QWidget* _cancel_text();
    QWidget* _sheet();
    QWidget* _sheet_heading(const QStringList& players);
    SheetRow* _category_row(const QString& key, const QStringList& players);
    SheetCell _own_cell(const QString& key);
    void _name_for_screen_readers(SheetRow* row, const QString& title);
    QWidget* _bonus_row(const QStringList& players);
    QWidget* _sums_line(const QStringList& players);
    int _column_width() const;
    int _plain_text_size() const;

    // Rendering: the result card.
    QWidget* _result_card();
    int _place_of(const QString& user_id) const;
    QString _result_title() const;

    // Rendering: the dice tray.
    QFrame* _build_tray();
    void _show_tray();
    QList<int> _shown_faces(bool& last_turn_dice) const;
    QString _score_button_text() const;
    QString _status_text() const;
    QString _info_text() const;

    QJsonObject _match;
    QHash<QString, UserRecord> _users;
    Holds _held = Holds(DICE, false);
    QString _selected;
    bool _busy = false;
    bool _rolling = false;
    int _load_id = 0;
    // Each roll animation has its number; a loop whose number is no longer current ends.
    int _animation_id = 0;
    // The rest of a roll's minimum time while it runs; none otherwise.
    QPointer<QTimer> _roll_wait;
    // Where the keyboard focus was in the page: renderings replace the rows and hide or disable
    // tray controls, and the focus comes back there (a row by its key) once it can.
    struct FocusPlace {
        QPointer<QWidget> control;
        QString row_key;
    };
    FocusPlace _focus_place;
    bool _shown_before = false;

    QWidget* _list = nullptr;
    QPointer<QWidget> _content;
    QAbstractButton* _back_button = nullptr;
    QAbstractButton* _menu_button = nullptr;
    QFrame* _tray = nullptr;
    QList<DieButton*> _dice;
    QPushButton* _roll_button = nullptr;
    QPushButton* _score_button = nullptr;
    QLabel* _status_line = nullptr;
    QLabel* _info_line = nullptr;
};
