#include "scenes/pages/chat_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/device.h"
#include "platform/realtime_socket.h"
#include "scenes/pages/chat_bubble.h"
#include "scenes/pages/navigator.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "ui/accessibility.h"
#include "ui/avatar.h"
#include "ui/ui.h"

const QString ChatPage::LOADING_TEXT = QStringLiteral("Chat wird geladen …");
const QString ChatPage::EMPTY_TEXT = QStringLiteral("Noch keine Nachrichten. Sag hallo!");
const QString ChatPage::OWN_AUTHOR = QStringLiteral("Du");

namespace {

const QString PLACEHOLDER = QStringLiteral("Nachricht schreiben …");
constexpr int AVATAR_DIAMETER = 64;
constexpr int AVATAR_INSET = 4;
constexpr int LIST_INSET = 24;
constexpr int ENTRY_SPACING = 10;
constexpr int INPUT_SPACING = 12;
// Below a pixel the keyboard has not really moved.
constexpr double KEYBOARD_TOLERANCE = 0.5;

QLabel* centred_line(const QString& text, const QString& style) {
    auto* line = new QLabel(text);
    line->setTextFormat(Qt::PlainText);
    UI::set_variant(line, style);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    return line;
}

}  // namespace

ChatPage::ChatPage(QWidget* parent) : Page(parent) {}

// A page that had joined leaves the channel when it goes for good; this does nothing while the
// connection is down.
ChatPage::~ChatPage() {
    if (_joined()) {
        Services::backend().leave_chat(_channel_id);
    }
}

void ChatPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_build_header());
    column->addWidget(_build_message_area(), 1);
    column->addWidget(_build_input_bar());
    _keyboard_spacer = new QWidget;
    _keyboard_spacer->setFixedHeight(0);
    column->addWidget(_keyboard_spacer);
    _announcer = Accessibility::announcer(this);
    _connect_events();
    _open();
}

QWidget* ChatPage::_build_header() {
    auto* avatar_button = new QPushButton;
    avatar_button->setAccessibleName(Avatar::profile_button_name(other));
    UI::set_variant(avatar_button, "IconButton");
    avatar_button->setFixedSize(UI::ICON_BUTTON_SIZE, UI::ICON_BUTTON_SIZE);
    auto* inset = new QVBoxLayout(avatar_button);
    inset->setContentsMargins(AVATAR_INSET, AVATAR_INSET, AVATAR_INSET, AVATAR_INSET);
    inset->addWidget(Avatar::create(other, AVATAR_DIAMETER), 0, Qt::AlignCenter);
    connect(avatar_button, &QPushButton::clicked, this, [this] { shell()->open_friend(other); });
    return UI::page_header(
        Backend::name_of(other), [this] { shell()->pop(); }, avatar_button);
}

// The kit's scrolling list, with the chat's even inset and tighter entries.
QWidget* ChatPage::_build_message_area() {
    auto* area = new QWidget;
    _list = UI::scroll_list(area);
    _list->layout()->setSpacing(ENTRY_SPACING);
    _list->parentWidget()->layout()->setContentsMargins(LIST_INSET, LIST_INSET, LIST_INSET, LIST_INSET);
    _scroll = area->findChild<QScrollArea*>();
    return area;
}

QWidget* ChatPage::_build_input_bar() {
    auto* bar = new QFrame;
    UI::set_variant(bar, "NavBar");
    auto* line = new QHBoxLayout(bar);
    line->setSpacing(INPUT_SPACING);
    _input = new QLineEdit;
    _input->setPlaceholderText(PLACEHOLDER);
    _input->setMaxLength(MAX_TEXT_LENGTH);
    _input->setReadOnly(true);
    // Enter sends and leaves the field focused, so the keyboard stays open.
    connect(_input, &QLineEdit::returnPressed, this, [this] { _submit(); });
    line->addWidget(_input, 1);
    _send = UI::icon_button(
        "send", [this] { _submit(); }, "Button");
    _send->setEnabled(false);
    needs_connection(_send);
    line->addWidget(_send);
    return bar;
}

// For the page's whole life, also while another page covers it.
void ChatPage::_connect_events() {
    Backend& backend = Services::backend();
    connect(&backend, &Backend::chat_message_received, this, &ChatPage::_on_message);
    connect(&backend, &Backend::socket_connected, this, [this] {
        // Only a joined page rejoins: a failed join is retried by opening the chat again.
        if (_joined()) {
            _open();
        }
    });
    Device& device = Services::device();
    if (device.has_on_screen_keyboard()) {
        connect(&device, &Device::keyboard_changed, this, &ChatPage::_update_keyboard_spacer);
    }
}

QCoro::Task<> ChatPage::_open() {
    const int load = ++_load_id;
    const QPointer<Page> self(this);
    Backend& backend = Services::backend();
    _early.reset();
    _clear_list();
    _show_info(LOADING_TEXT);
    const CallResult joined = co_await backend.join_direct_chat(other.id);
    if (is_gone(self) || load != _load_id) {
        co_return;
    }
    _clear_list();
    if (!joined.ok) {
        _show_info(joined.error);
        Accessibility::set_alert(_info, joined.error);
        co_return;
    }
    _channel_id = joined.channel_id;
    _early.emplace();
    const CallResult history = co_await backend.list_chat_messages(_channel_id);
    if (is_gone(self) || load != _load_id) {
        co_return;
    }
    _show_history(history);
    _input->setReadOnly(false);
    _send->setEnabled(true);
    _scroll_to_end();
    _mark_read();
}

// Messages that arrived while the history was on its way come after it; the history usually holds
// them already.
void ChatPage::_show_history(const CallResult& history) {
    const QList<ChatMessage> early = _early.value_or(QList<ChatMessage>());
    _early.reset();
    if (!history.ok) {
        shell()->toast(history.error);
    } else if (history.messages.isEmpty() && early.isEmpty()) {
        _show_info(EMPTY_TEXT);
    }
    for (const ChatMessage& message : history.messages + early) {
        _add_message(message);
    }
}

// The sent message is not added here: it shows when the channel delivers it, like every message.
QCoro::Task<> ChatPage::_submit() {
    const QString text = _input->text().trimmed();
    if (text.isEmpty() || !_joined()) {
        co_return;
    }
    _input->clear();
    _input->setMaxLength(MAX_TEXT_LENGTH);
    const QPointer<Page> self(this);
    const CallResult sent = co_await Services::backend().send_chat_message(_channel_id, text);
    if (is_gone(self)) {
        co_return;
    }
    if (!sent.ok) {
        _put_back(text);
        shell()->toast(sent.error);
    }
}

// What was typed while the text was on its way stays, after the text; the field holds both, also
// beyond its usual length, which the next send refuses with the server's word.
void ChatPage::_put_back(const QString& unsent) {
    const QString typed = _input->text();
    const QString gap = typed.isEmpty() || typed.front().isSpace() ? QString() : QStringLiteral(" ");
    const QString both = unsent + gap + typed;
    _input->setMaxLength(qMax(MAX_TEXT_LENGTH, int(both.size())));
    _input->setText(both);
}

void ChatPage::_on_message(const ChannelMessage& message) {
    if (!_joined() || message.channel_id != _channel_id) {
        return;
    }
    const ChatMessage chat = Backend::message_dict(message);
    if (_early) {
        _early->append(chat);
        return;
    }
    if (_shows_only_info()) {
        _clear_list();
    }
    ChatBubble* bubble = _add_message(chat);
    _scroll_to_end();
    if (chat.sender_id != Services::backend().user_id()) {
        _mark_read();
        // Said while the chat shows; a page covering it has its own say.
        if (bubble && isVisible()) {
            Accessibility::announce(_announcer, bubble->accessibleName());
        }
    }
}

// A message is stored before it is delivered, so its delivery can come after a history that
// already showed it.
ChatBubble* ChatPage::_add_message(const ChatMessage& message) {
    if (_shown_ids.contains(message.id)) {
        return nullptr;
    }
    _shown_ids.insert(message.id);
    auto* entries = static_cast<QVBoxLayout*>(_list->layout());
    const QString day = UI::day_label(message.time);
    if (day != _last_day) {
        entries->addWidget(centred_line(day, "SectionLabel"));
        _last_day = day;
    }
    const bool own = message.sender_id == Services::backend().user_id();
    auto* bubble = new ChatBubble(message, own ? OWN_AUTHOR : Backend::name_of(other), own);
    entries->addWidget(bubble, 0, own ? Qt::AlignRight : Qt::AlignLeft);
    // By the end of the frame the list has its width.
    QTimer::singleShot(0, bubble, [bubble, list = _list] { bubble->limit_width(list->width()); });
    return bubble;
}

void ChatPage::_show_info(const QString& text) {
    _info = centred_line(text, "MutedLabel");
    _list->layout()->addWidget(_info);
}

bool ChatPage::_shows_only_info() const {
    return _info && _list->layout()->count() == 1;
}

void ChatPage::_clear_list() {
    UI::clear(_list);
    _info = nullptr;
    _last_day.clear();
    _shown_ids.clear();
}

// Not awaited, and a failure is not shown.
void ChatPage::_mark_read() {
    if (_joined()) {
        Services::backend().call_rpc(MatchCalls::MARK_CHAT_READ, {{MatchCalls::CHANNEL_ID, _channel_id}});
    }
}

// Two frames later the layout has taken in the new content.
void ChatPage::_scroll_to_end() {
    QTimer::singleShot(0, _scroll, [scroll = _scroll] {
        QTimer::singleShot(0, scroll, [scroll] {
            QScrollBar* bar = scroll->verticalScrollBar();
            bar->setValue(bar->maximum());
        });
    });
}

void ChatPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    if (_keyboard_spacer && Services::device().has_on_screen_keyboard()) {
        _update_keyboard_spacer();
    }
}

// The keyboard's height comes in device pixels; the spacer needs layout units.
void ChatPage::_update_keyboard_spacer() {
    const double window_pixels = window()->height() * devicePixelRatioF();
    if (window_pixels <= 0) {
        return;
    }
    const double wanted = Services::device().keyboard_height() * window()->height() / window_pixels;
    if (qAbs(wanted - _keyboard_spacer->minimumHeight()) > KEYBOARD_TOLERANCE) {
        _keyboard_spacer->setFixedHeight(qRound(wanted));
        _scroll_to_end();
    }
}
