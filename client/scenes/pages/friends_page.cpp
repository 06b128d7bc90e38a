/*
 * Loads the friend list, splits it by state and draws a section of rows for received requests,
 * friends and sent requests. Showing the page, a friend notification and an answered request all
 * lead to refresh(), which numbers its loads so that an outdated answer is dropped. The last list
 * that loaded stays in _friends, which lets a connection change redraw the page without asking the
 * backend. The row buttons that change a friendship pass their backend call to _answer(), which
 * reports the outcome and loads again. build() has to run before a load finishes, because
 * rendering needs _list.
 */
#include "scenes/pages/friends_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/realtime_socket.h"
#include "scenes/pages/add_friend_page.h"
#include "scenes/pages/challenge_rule.h"
#include "scenes/pages/navigator.h"
#include "services/services.h"
#include "ui/avatar.h"
#include "ui/row.h"
#include "ui/ui.h"

namespace {

const QString NO_FRIENDS_TEXT =
    QStringLiteral("Noch keine Freunde. Füge jemanden über den Nutzernamen hinzu.");
// Keeps the order of the input, so a section lists its entries in the order of the loaded list.
QList<FriendEntry> in_state(const QList<FriendEntry>& friends, int state) {
    QList<FriendEntry> found;
    for (const FriendEntry& entry : friends) {
        if (entry.state == state) {
            found.append(entry);
        }
    }
    return found;
}

// A row's button says whom it concerns, which its icon or text alone does not.
template <typename Button>
Button* concerning(Button* button, const QString& name) {
    // The same button comes back with its own type, so the call can wrap a button right where a
    // list of buttons is written.
    button->setAccessibleName(name);
    return button;
}

}  // namespace

// Presence shows only while the connection is up, so the list is drawn again when that changes.
FriendsPage::FriendsPage(QWidget* parent) : Page(parent) {
    connect(&Services::backend(), &Backend::connection_changed, this, [this] {
        // The signal can arrive before build() has made the list or before a first load has
        // succeeded; there is nothing to redraw then.
        if (_list && _friends) {
            _render(*_friends);
        }
    });
}

QString FriendsPage::page_title() const {
    return "Freunde";
}

QWidget* FriendsPage::header_action() {
    return UI::icon_button("add-person", [this] { _open_add_friend(); });
}

void FriendsPage::build() {
    _list = UI::scroll_list(this);
}

void FriendsPage::on_shown() {
    refresh();
}

void FriendsPage::on_notification(const ServerNotification& notification) {
    if (notification.code == Backend::NOTIFY_FRIEND_REQUEST ||
        notification.code == Backend::NOTIFY_FRIEND_ACCEPTED) {
        refresh();
    }
}

QCoro::Task<> FriendsPage::refresh() {
    // With two overlapping loads numbered 1 and 2, _load_id is 2 when the answer to load 1
    // arrives, so that answer is dropped even if it comes last.
    const int load = ++_load_id;
    const QPointer<Page> self(this);
    const CallResult loaded = co_await Services::backend().list_friends();
    // The page is tested first, because _load_id is a member and must not be read once the page is
    // destroyed.
    if (is_gone(self) || load != _load_id) {
        co_return;
    }
    if (loaded.ok) {
        // Only a successful load is stored, so a failed one never overwrites the list that
        // connection changes redraw.
        _friends = loaded;
        note_loaded();
        // Counts received requests alone: two of them beside ten friends and one sent request give
        // a badge of 2.
        emit badge_changed(int(in_state(loaded.friends, Backend::FRIEND_INVITE_RECEIVED).size()));
    } else if (keep_after_failure(_friends.has_value(), loaded.error)) {
        co_return;
    }
    // Reached with a good list, or with a failed result that keep_after_failure() did not settle.
    // _render() turns the latter into the error panel, which is why it takes the result as a
    // parameter and does not read _friends.
    _render(loaded);
}

void FriendsPage::_render(const CallResult& loaded) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The sections sit in a widget of their own inside the list, so the list's spacing is copied
    // to keep the same gaps between them.
    column->setSpacing(_list->layout()->spacing());
    column->addWidget(_actions_card());
    if (loaded.ok) {
        _show(loaded, column);
    } else {
        // The badge keeps its last value.
        column->addWidget(UI::error_state(loaded.error, [this] { refresh(); }));
    }
    UI::replace_content(_list, _content, content);
}

// Blocked users are neither shown nor counted.
void FriendsPage::_show(const CallResult& loaded, QVBoxLayout* column) {
    const QList<FriendEntry> received = in_state(loaded.friends, Backend::FRIEND_INVITE_RECEIVED);
    const QList<FriendEntry> friends = in_state(loaded.friends, Backend::FRIEND_MUTUAL);
    const QList<FriendEntry> sent = in_state(loaded.friends, Backend::FRIEND_INVITE_SENT);
    if (!received.isEmpty()) {
        _add_section(column, QString("Anfragen (%1)").arg(received.size()), received,
                     &FriendsPage::_request_row);
    }
    // Unlike the two request sections, this one appears even when empty, as "Freunde (0)" with a
    // hint below it.
    const QString friends_heading = QString("Freunde (%1)").arg(friends.size());
    if (friends.isEmpty()) {
        column->addWidget(UI::section(friends_heading));
        column->addWidget(UI::empty_state(NO_FRIENDS_TEXT));
    } else {
        _add_section(column, friends_heading, friends, &FriendsPage::_friend_row);
    }
    if (!sent.isEmpty()) {
        _add_section(column, "Gesendete Anfragen", sent, &FriendsPage::_sent_row);
    }
}

void FriendsPage::_add_section(QVBoxLayout* column, const QString& heading, const QList<FriendEntry>& entries,
                               Row* (FriendsPage::*make_row)(const FriendEntry&)) {
    column->addWidget(UI::section(heading));
    // The card may call this after _add_section() has returned, so the entries are captured by
    // value. QList shares its data, so the copy does not duplicate the entries. make_row is a
    // member pointer and needs the page to be called on.
    column->addWidget(UI::card(entries.size(), [this, entries, make_row](qsizetype index) {
        return (this->*make_row)(entries[index]);
    }));
}

QWidget* FriendsPage::_actions_card() {
    Row* add = UI::row("Freund hinzufügen", {}, UI::icon_badge("add-person"));
    connect(add, &QPushButton::clicked, this, [this] { _open_add_friend(); });
    const auto& me = Services::backend().me();
    // While no user is known the row ends in a bare "@", and a tap on it shows an error toast in
    // place of copying.
    Row* username = UI::row("Dein Nutzername: @" + (me ? me->username : QString()), "Antippen zum Kopieren",
                            UI::icon_badge("profile"));
    connect(username, &QPushButton::clicked, this, [this] { _copy_username(); });
    return UI::card({add, username});
}

Row* FriendsPage::_friend_row(const FriendEntry& entry) {
    // A friend shown as online has that word in place of the username, not next to it.
    const QString subtitle =
        Services::backend().shows_online(entry) ? QStringLiteral("online") : "@" + entry.username;
    const QString name = Backend::name_of(entry);
    // The handlers capture the entry or its id by value, because the reference passed in need not
    // last until a tap.
    QWidget* buttons = UI::trailing_buttons({
        concerning(UI::icon_button("chat", [this, entry] { shell()->open_chat(entry); }),
                   QString("Nachricht an %1 schreiben").arg(name)),
        concerning(UI::icon_button("play", [this, id = entry.id] { ChallengeRule::apply(shell(), id); }),
                   QString("%1 herausfordern").arg(name)),
    });
    Row* row = UI::row(name, subtitle, Avatar::create(entry), buttons);
    connect(row, &QPushButton::clicked, this, [this, entry] { shell()->open_friend(entry); });
    return row;
}

Row* FriendsPage::_request_row(const FriendEntry& entry) {
    const QString name = Backend::name_of(entry);
    QWidget* buttons = UI::trailing_buttons({
        concerning(UI::icon_button("close", [this, id = entry.id] { _remove(id, "Anfrage abgelehnt"); }),
                   QString("Anfrage von %1 ablehnen").arg(name)),
        concerning(UI::icon_button(
                       "check", [this, id = entry.id] { _accept(id); }, "Button"),
                   QString("Anfrage von %1 annehmen").arg(name)),
    });
    Row* row = UI::row(name, "möchte mit dir befreundet sein", Avatar::create(entry), buttons);
    // No click handler is connected to the row itself; the two buttons carry its actions.
    row->set_passive();
    return row;
}

Row* FriendsPage::_sent_row(const FriendEntry& entry) {
    const QString name = Backend::name_of(entry);
    QPushButton* withdraw = UI::text_button(
        "Zurückziehen", [this, id = entry.id] { _remove(id, "Anfrage zurückgezogen"); }, "FlatButton");
    concerning(withdraw, QString("Anfrage an %1 zurückziehen").arg(name));
    Row* row = UI::row(name, "@" + entry.username + " · wartet auf Antwort", Avatar::create(entry), withdraw);
    row->set_passive();
    return row;
}

void FriendsPage::_open_add_friend() {
    shell()->push(new AddFriendPage);
}

void FriendsPage::_copy_username() {
    const auto& me = Services::backend().me();
    if (!me) {
        shell()->toast(Backend::UNREACHABLE);
        return;
    }
    QGuiApplication::clipboard()->setText(me->username);
    shell()->toast("Nutzername kopiert");
}

void FriendsPage::_accept(const QString& user_id) {
    // Accepting a request is done by adding its sender as a friend by id.
    _answer(Services::backend().add_friend_by_id(user_id), "Ihr seid jetzt befreundet");
}

void FriendsPage::_remove(const QString& user_id, const QString& success_text) {
    _answer(Services::backend().remove_friend(user_id), success_text);
}

// No button is disabled meanwhile: a second tap sends again, and the reload shows what holds.
QCoro::Task<> FriendsPage::_answer(QCoro::Task<CallResult> call, QString success_text) {
    // The call and the text were taken by value, so both live in the coroutine's frame until the
    // answer is there, long after _accept() or _remove() has returned.
    const QPointer<Page> self(this);
    const CallResult result = co_await call;
    if (is_gone(self)) {
        co_return;
    }
    shell()->toast(result.ok ? success_text : result.error);
    refresh();
}
