#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include "scenes/pages/page.h"
#include "services/user_record.h"

class QVBoxLayout;
class Row;

// The first tab, "Start": in one scrolling list the matches on the user's turn, the direct chats,
// the matches waiting for others and the finished matches. Its badge counts the matches on the
// user's turn and all unread chat messages.
class HomePage : public Page {
    Q_OBJECT
  public:
    static constexpr int FINISHED_PREVIEW = 3;

    explicit HomePage(QWidget* parent = nullptr);

    QString page_title() const override;
    QWidget* header_action() override;
    void on_shown() override;
    void on_notification(const ServerNotification& notification) override;

    // Loads the three lists and rebuilds the page; only the latest of overlapping loads shows.
    QCoro::Task<> refresh();

    // A row's texts: whose turn an open match is on, by the users a load looked up, and the outcome
    // of a finished one from the user's side.
    static QString status_text(const QJsonObject& match, const QHash<QString, UserRecord>& users);
    static QString result_text(const QJsonObject& match, const QString& my_id);

  protected:
    void build() override;

  private:
    // What one load found, with every user it names looked up.
    struct Lists {
        QJsonArray matches;
        QJsonArray chats;
        QJsonArray finished;
        QHash<QString, UserRecord> users;
    };

    static QStringList _user_ids(const Lists& lists);
    static int _badge_count(const QList<QJsonObject>& my_turn, const QJsonArray& chats);
    void _show_error(const QString& text);
    void _show(const Lists& lists);
    void _add_section(QVBoxLayout* column, const QString& heading, const QList<QWidget*>& rows);
    QWidget* _new_game_card();
    QList<QWidget*> _finished_rows(const Lists& lists);
    Row* _match_row(const QJsonObject& match, const Lists& lists);
    Row* _finished_row(const QJsonObject& match, const Lists& lists);
    Row* _chat_row(const QJsonObject& chat, const Lists& lists);
    QString _match_title(const QJsonObject& match, const Lists& lists) const;
    void _open_on_tap(Row* row, const QJsonObject& match);
    void _show_all();

    QWidget* _list = nullptr;
    // What the last load shows: its sections, or an empty-state panel.
    QPointer<QWidget> _content;
    int _load_id = 0;
    // The content is a load's lists (or its empty state), not an error panel.
    bool _shows_lists = false;
    bool _show_all_finished = false;
};
