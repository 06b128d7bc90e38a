#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <optional>

#include "scenes/pages/page.h"
#include "services/call_result.h"
#include "services/user_record.h"

class ChatBubble;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
struct ChannelMessage;

// The one-to-one chat with another user: joins the direct channel over the realtime connection,
// shows the stored history and every new message as bubbles under day headings, sends what the
// user types, tells the match server which chats have been read, and follows the on-screen keyboard.
class ChatPage : public Page {
    Q_OBJECT
  public:
    static constexpr int MAX_TEXT_LENGTH = 1000;
    static const QString LOADING_TEXT;
    static const QString EMPTY_TEXT;
    // Who wrote the user's own messages, as screen readers say it.
    static const QString OWN_AUTHOR;

    explicit ChatPage(QWidget* parent = nullptr);
    ~ChatPage() override;

    // The chat partner, set by the opener before the page is pushed.
    UserRecord other;

  protected:
    void build() override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* _build_header();
    QWidget* _build_message_area();
    QWidget* _build_input_bar();
    void _connect_events();

    QCoro::Task<> _open();
    void _show_history(const CallResult& history);
    QCoro::Task<> _submit();
    void _put_back(const QString& unsent);
    void _on_message(const ChannelMessage& message);
    // The new bubble, or none when the message shows already.
    ChatBubble* _add_message(const ChatMessage& message);
    void _show_info(const QString& text);
    bool _shows_only_info() const;
    void _clear_list();
    void _mark_read();
    void _scroll_to_end();
    void _update_keyboard_spacer();
    bool _joined() const { return !_channel_id.isEmpty(); }

    QString _channel_id;
    QString _last_day;
    // Only the latest of overlapping opens (a rejoin during an open) fills the list.
    int _load_id = 0;
    // Messages that arrive while the history is on its way; shown after it unless it holds them.
    std::optional<QList<ChatMessage>> _early;
    // The messages in the list, each shown once.
    QSet<QString> _shown_ids;

    QScrollArea* _scroll = nullptr;
    QWidget* _list = nullptr;
    QWidget* _announcer = nullptr;
    QPointer<QLabel> _info;
    QLineEdit* _input = nullptr;
    QAbstractButton* _send = nullptr;
    QWidget* _keyboard_spacer = nullptr;
};
