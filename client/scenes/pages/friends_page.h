#pragma once

#include <QCoroTask>
#include <QList>
#include <optional>

#include "scenes/pages/page.h"
#include "services/call_result.h"
#include "services/friend_entry.h"

class QVBoxLayout;
class Row;

// The third tab, "Freunde": the user's own username to share, received requests to accept or
// decline, the friends with chat and challenge buttons, and sent requests to withdraw. Its badge
// counts the received requests.
class FriendsPage : public Page {
    Q_OBJECT
  public:
    explicit FriendsPage(QWidget* parent = nullptr);

    QString page_title() const override;
    QWidget* header_action() override;
    void on_shown() override;
    void on_notification(const ServerNotification& notification) override;

    // Loads the friends list and rebuilds the page; only the latest of overlapping loads shows.
    QCoro::Task<> refresh();

  protected:
    void build() override;

  private:
    // The actions card and the loaded sections, or the error state.
    void _render(const CallResult& loaded);
    void _show(const CallResult& loaded, QVBoxLayout* column);
    // The rows are built as the list asks for them, so a thousand friends cost only what shows.
    void _add_section(QVBoxLayout* column, const QString& heading, const QList<FriendEntry>& entries,
                      Row* (FriendsPage::*make_row)(const FriendEntry&));
    QWidget* _actions_card();
    Row* _friend_row(const FriendEntry& entry);
    Row* _request_row(const FriendEntry& entry);
    Row* _sent_row(const FriendEntry& entry);
    void _open_add_friend();
    void _copy_username();
    void _accept(const QString& user_id);
    // Declines a received request or withdraws a sent one.
    void _remove(const QString& user_id, const QString& success_text);
    // Accept, decline and withdraw: the outcome as a toast, then the list again either way.
    QCoro::Task<> _answer(QCoro::Task<CallResult> call, QString success_text);

    QWidget* _list = nullptr;
    // What the last load shows: the actions card and the sections, or the error.
    QPointer<QWidget> _content;
    int _load_id = 0;
    // The last list that loaded.
    std::optional<CallResult> _friends;
};
