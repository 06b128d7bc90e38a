#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>

#include "scenes/games/match_host.h"
#include "scenes/pages/page.h"
#include "services/call_result.h"
#include "services/user_record.h"

class ConnectFourBoard;
class QAbstractButton;
class QLabel;
class QPushButton;

// The match screen of "Vier gewinnt". It holds no rules: it loads the match record, sends the drop
// of a tapped or chosen column and renders whatever record comes back. Keys play wherever the focus
// is in the page: the arrows choose a column, Enter or Space drops there, 1 to 7 drop directly.
class ConnectFourPage : public Page, public MatchHost {
    Q_OBJECT
  public:
    QString match_id;

    explicit ConnectFourPage(QWidget* parent = nullptr);

    void on_shown() override;
    void on_notification(const ServerNotification& notification) override;

    QWidget* page_widget() override { return this; }
    void toast(const QString& text) override;

  protected:
    void build() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QCoro::Task<> _load();
    QCoro::Task<> _set_match(QJsonObject match);
    QCoro::Task<> _drop(int column);
    QCoro::Task<CallResult> _submit(int column);
    void _add_play_keys();
    void _leave_the_back_button();
    void _open_menu();
    void _open_history();
    void _rematch();

    void _show();
    void _show_error(const QString& text);
    void _show_strip();
    void _park_focus();
    void _announce_change(int old_move_count);
    QString _status_text() const;
    QString _last_drop_sentence() const;
    QString _board_reading() const;

    QStringList _players() const;
    QJsonObject _view() const;
    QString _my_id() const;
    QString _name(const QString& user_id) const;
    bool _can_drop(int column) const;

    QJsonObject _match;
    QHash<QString, UserRecord> _users;
    bool _busy = false;
    bool _load_after_drop = false;
    int _load_id = 0;
    bool _shown_before = false;
    // The focus was on a column that a rendering disabled; it goes back there once it can.
    bool _focus_parked = false;

    QAbstractButton* _back_button = nullptr;
    QAbstractButton* _menu_button = nullptr;
    QWidget* _game = nullptr;
    QWidget* _strip = nullptr;
    QLabel* _status = nullptr;
    QLabel* _last_drop = nullptr;
    ConnectFourBoard* _board = nullptr;
    QPushButton* _read_button = nullptr;
    QPushButton* _rematch_button = nullptr;
    QPointer<QWidget> _error;
    QWidget* _announcer = nullptr;
};
