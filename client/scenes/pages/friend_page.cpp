/*
 * Lays out one user's page in a single column and handles removing that user as a friend. The chat
 * and challenge buttons read friend_user when they are tapped, so the record has to stay in place
 * while the page is open. Removal runs in two steps that share _remove_button and _confirming: the
 * first tap changes the button, a later one starts a coroutine that waits for the backend and then
 * either leaves for the friends tab or offers the button again.
 */
#include "scenes/pages/friend_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "scenes/pages/challenge_rule.h"
#include "scenes/pages/navigator.h"
#include "services/services.h"
#include "ui/avatar.h"
#include "ui/elided_label.h"
#include "ui/palette.h"
#include "ui/tinted_button.h"
#include "ui/ui.h"

namespace {

constexpr int AVATAR_DIAMETER = 180;
constexpr int BODY_SPACING = 16;
constexpr int REMOVE_GAP = 40;

QLabel* centred_label(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    UI::set_variant(label, style);
    return label;
}

QPushButton* button_with_icon(const QString& icon_name, const QString& text, const QString& style,
                              UI::Callback callback) {
    auto* button = new TintedButton(icon_name, text);
    if (!style.isEmpty()) {
        UI::set_variant(button, style);
    }
    // The button is also the connection's context, so the callback is dropped together with it.
    QObject::connect(button, &QPushButton::clicked, button, std::move(callback));
    return button;
}

}  // namespace

void FriendPage::build() {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(UI::page_header({}, [this] { shell()->pop(); }));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(UI::SCREEN_MARGIN * 2, UI::SCREEN_MARGIN, UI::SCREEN_MARGIN * 2,
                             UI::SCREEN_MARGIN);
    body->setSpacing(BODY_SPACING);
    body->addWidget(_profile());
    body->addWidget(
        button_with_icon("chat", "Nachricht schreiben", {}, [this] { shell()->open_chat(friend_user); }));
    body->addWidget(button_with_icon("play", "Herausfordern", "SecondaryButton",
                                     [this] { ChallengeRule::apply(shell(), friend_user.id); }));
    body->addSpacing(REMOVE_GAP);
    _remove_button = UI::text_button(
        "Freund entfernen", [this] { _on_remove_tapped(); }, "FlatButton");
    // The widget's own sheet wins over the app's in every state, armed or not; disabled keeps the
    // style's faded colour.
    _remove_button->setStyleSheet(QString("QPushButton:enabled { color: %1; }").arg(Palette::DANGER.name()));
    body->addWidget(_remove_button);
    body->addStretch();
    page->addLayout(body, 1);
}

QWidget* FriendPage::_profile() {
    auto* profile = new QWidget;
    auto* lines = new QVBoxLayout(profile);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(Avatar::create(friend_user, AVATAR_DIAMETER), 0, Qt::AlignHCenter);
    // The longest display names do not fit the page's width.
    auto* name = new ElidedLabel(Backend::name_of(friend_user));
    name->setAlignment(Qt::AlignCenter);
    UI::set_variant(name, "TitleLabel");
    lines->addWidget(name);
    const QString online =
        Services::backend().shows_online(friend_user) ? QStringLiteral(" · online") : QString();
    // Both values go in with one arg() call, so a percent sign in the username is not taken for a
    // placeholder. The line reads "@user1 · online" or just "@user1".
    lines->addWidget(centred_label(QString("@%1%2").arg(friend_user.username, online), "MutedLabel"));
    return profile;
}

void FriendPage::_on_remove_tapped() {
    if (_confirming) {
        _remove();
        return;
    }
    _confirming = true;
    UI::set_variant(_remove_button, "DangerButton");
    _remove_button->setText("Wirklich entfernen? Nochmal tippen");
}

// A failure leaves the button armed, so the next tap tries again at once.
QCoro::Task<> FriendPage::_remove() {
    // Disabled while the call runs, so further taps cannot start a second removal.
    _remove_button->setEnabled(false);
    // The page can be destroyed while the coroutine waits, so this pointer is checked before the
    // page is used again.
    const QPointer<Page> self(this);
    // A copy in the coroutine's frame, so the toast names the user the call was made for, whatever
    // happens to the member meanwhile.
    const UserRecord user = friend_user;
    const CallResult removed = co_await Services::backend().remove_friend(user.id);
    if (is_gone(self)) {
        co_return;
    }
    if (!removed.ok) {
        shell()->toast(removed.error);
        _remove_button->setEnabled(true);
        co_return;
    }
    shell()->toast(QString("%1 ist nicht mehr dein Freund").arg(Backend::name_of(user)));
    shell()->show_tab(Navigator::TAB_FRIENDS);
}
