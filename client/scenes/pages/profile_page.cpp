/*
 * Builds the profile tab's widgets in build() and fills them from the account the backend holds,
 * when the page is shown and again after a successful save. build() has to run before _fill(),
 * which writes to the widgets made there. Names go from the fields through the two _edited_
 * getters, which both the save button's state and the request use, so that the two agree on what
 * counts as a change. Appearance and sounds go straight to the settings and need no save.
 */
#include "scenes/pages/profile_page.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "scenes/pages/avatar_picker_page.h"
#include "scenes/pages/avatar_slot.h"
#include "scenes/pages/delete_account_page.h"
#include "scenes/pages/navigator.h"
#include "services/services.h"
#include "ui/avatar.h"
#include "ui/error_line.h"
#include "ui/palette.h"
#include "ui/row.h"
#include "ui/tinted_button.h"
#include "ui/ui.h"

namespace {

constexpr int GAP_BEFORE_APPEARANCE = 24;
constexpr int GAP_BEFORE_ACTIONS = 8;
constexpr int SOUNDS_BADGE_SIZE = 52;

// The button is also the context of the connection, so the callback is dropped with it; whatever
// the callback captures has to live as long as the button.
QPushButton* button_with_icon(const QString& icon_name, const QString& text, const QString& variation,
                              UI::Callback callback) {
    auto* button = new TintedButton(icon_name, text);
    UI::set_variant(button, variation);
    QObject::connect(button, &QPushButton::clicked, button, std::move(callback));
    return button;
}

// The limit counts UTF-16 units, so an emoji outside the basic plane takes two of them.
QLineEdit* text_field(const QString& placeholder, int max_length) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setMaxLength(max_length);
    return field;
}

QLabel* muted(const QString& text = {}) {
    auto* label = new QLabel(text);
    UI::set_variant(label, "MutedLabel");
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The position in this list is the index the choice strip hands back, so the order decides both
// the buttons and the stored value: a tap on the third gives index 2 and stores "dark".
const QList<ProfilePage::Appearance> ProfilePage::APPEARANCES = {
    {.text = "Wie System", .value = "system"},
    {.text = "Hell", .value = "light"},
    {.text = "Dunkel", .value = "dark"},
};

ProfilePage::ProfilePage(QWidget* parent) : Page(parent) {}

QString ProfilePage::page_title() const {
    return "Profil";
}

void ProfilePage::on_shown() {
    _fill();
}

void ProfilePage::build() {
    QWidget* list = UI::scroll_list(this);
    // The cast is unchecked and holds only as long as UI::scroll_list gives its list a
    // QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(list->layout());

    // The slot stays for the life of the page; _fill only exchanges what it holds.
    _avatar_slot = new AvatarSlot;
    column->addWidget(_avatar_slot);
    column->addWidget(
        button_with_icon("edit", "Avatar ändern", "FlatButton", [this] { _open_avatar_picker(); }), 0,
        Qt::AlignHCenter);
    _email = muted();
    _email->setAlignment(Qt::AlignCenter);
    column->addWidget(_email);

    column->addWidget(_account_fields());
    column->addSpacing(GAP_BEFORE_APPEARANCE);
    column->addWidget(UI::section("Darstellung"));
    column->addWidget(_appearance_picker());
    column->addWidget(_sounds_switch());
    column->addSpacing(GAP_BEFORE_ACTIONS);
    column->addWidget(_account_actions());
}

// Headings, fields, the save button and the error line.
QWidget* ProfilePage::_account_fields() {
    auto* fields = new QWidget;
    auto* column = new QVBoxLayout(fields);
    // Without this the nested layout would add the style's own margins and indent the fields
    // against the rest of the column.
    column->setContentsMargins(0, 0, 0, 0);
    _display_name = text_field("So sehen dich andere", DISPLAY_NAME_MAX);
    _username = text_field("a–z, 0–9, _ und .", USERNAME_MAX);
    // Named by their headings; the placeholders are hints, which screen readers give as descriptions.
    _display_name->setAccessibleName("Anzeigename");
    _username->setAccessibleName("Nutzername");
    column->addWidget(UI::section("Anzeigename"));
    column->addWidget(_display_name);
    column->addWidget(UI::section("Nutzername"));
    column->addWidget(_username);
    column->addWidget(muted("Unter diesem Namen finden dich Freunde."));
    _save = UI::text_button("Speichern", [this] { _on_save(); });
    column->addWidget(_save);
    _error = new ErrorLine;
    column->addWidget(_error);
    // textChanged also comes when the program sets a text, so _fill runs _update_save through it
    // as well. The connections come after _save is created because that slot uses it.
    for (QLineEdit* field : {_display_name, _username}) {
        connect(field, &QLineEdit::textChanged, this, &ProfilePage::_update_save);
    }
    return fields;
}

// A tap that leaves the app as light or dark as it was only moves the pressed button, any other
// rebuilds the main screen through the shell.
QWidget* ProfilePage::_appearance_picker() {
    QStringList texts;
    // Stays -1 when the stored value matches no entry, so that none is passed as chosen.
    int chosen = -1;
    for (const Appearance& choice : APPEARANCES) {
        if (choice.value == Services::settings().appearance()) {
            // The size before the append is this entry's position: for "light" one text is already
            // in the list, which gives 1.
            chosen = int(texts.size());
        }
        texts.append(choice.text);
    }
    // The callback captures nothing and touches no member of the page after the change, since the
    // rebuild may take this page with it.
    return UI::choice_strip(texts, chosen,
                            [](int index) { Services::settings().set_appearance(APPEARANCES[index].value); });
}

// A toggle row whose check badge shows that sounds are on; the badge keeps its place while hidden.
QWidget* ProfilePage::_sounds_switch() {
    QWidget* check = UI::icon_badge("check", SOUNDS_BADGE_SIZE, Palette::PRIMARY, QColor(Qt::white));
    // sizePolicy() returns a copy, so the changed policy has to be set back on the badge.
    QSizePolicy keep_place = check->sizePolicy();
    keep_place.setRetainSizeWhenHidden(true);
    check->setSizePolicy(keep_place);
    Row* row = UI::row("Töne", "Bei deinem Zug und bei Nachrichten", nullptr, check);
    row->setCheckable(true);
    const bool on = Services::settings().sounds();
    // Set before the connection below, so that showing the stored state does not write it back to
    // the settings; the badge is therefore set by hand once.
    row->setChecked(on);
    check->setVisible(on);
    connect(row, &QPushButton::toggled, this, [check](bool checked) {
        check->setVisible(checked);
        Services::settings().set_sounds(checked);
    });
    return UI::card({row});
}

// Both callbacks ask for the shell at the tap, not while the page is being built.
QWidget* ProfilePage::_account_actions() {
    auto* actions = new QWidget;
    auto* column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        button_with_icon("logout", "Abmelden", "SecondaryButton", [this] { shell()->logout(); }));
    QPushButton* delete_account = UI::text_button(
        "Konto löschen", [this] { shell()->push(new DeleteAccountPage); }, "FlatButton");
    // The widget's own sheet wins over the app's in every state.
    delete_account->setStyleSheet(QString("QPushButton { color: %1; }").arg(Palette::DANGER.name()));
    column->addWidget(delete_account);
    return actions;
}

// Without an account the fields keep what they hold and only saving is barred.
void ProfilePage::_fill() {
    const std::optional<UserRecord>& me = Services::backend().me();
    if (!me) {
        _avatar_slot->set(nullptr);
        _update_save();
        return;
    }
    // A new button on each fill, since the avatar inside is created from the record as it is at
    // that moment.
    auto* avatar_button = new QPushButton;
    avatar_button->setAccessibleName(UI::ICON_NAMES.value("edit"));
    UI::set_variant(avatar_button, "FlatButton");
    avatar_button->setFixedSize(AVATAR_DIAMETER, AVATAR_DIAMETER);
    auto* inside = new QVBoxLayout(avatar_button);
    inside->setContentsMargins(0, 0, 0, 0);
    Avatar* avatar = Avatar::create(*me, AVATAR_DIAMETER);
    avatar_button->setAccessibleDescription(avatar->description());
    inside->addWidget(avatar, 0, Qt::AlignCenter);
    connect(avatar_button, &QPushButton::clicked, this, &ProfilePage::_open_avatar_picker);
    _avatar_slot->set(avatar_button);

    _email->setText(me->email);
    _display_name->setText(me->display_name);
    _username->setText(me->username);
    // Takes away the error of an earlier failed save.
    _error->show_error({});
    // The texts set above trigger this only if they differ from what the fields held, so the
    // button's state is settled here in either case.
    _update_save();
}

QString ProfilePage::_edited_display_name() const {
    return _display_name->text().trimmed();
}

// Trimmed and lowercased before any comparison: with "anna" stored, " Anna " counts as unchanged
// and does not enable the save button.
QString ProfilePage::_edited_username() const {
    return _username->text().trimmed().toLower();
}

void ProfilePage::_update_save() {
    const std::optional<UserRecord>& me = Services::backend().me();
    // The account is tested first, because the comparisons dereference it.
    _save->setEnabled(me &&
                      (_edited_display_name() != me->display_name || _edited_username() != me->username));
}

// Only the fields that differ from the stored ones are sent; the server judges the username.
QCoro::Task<> ProfilePage::_on_save() {
    // Copied before the wait, so what is typed while the request runs does not alter what was
    // sent.
    const QString display_name = _edited_display_name();
    const QString username = _edited_username();
    // Spaces alone count as empty, as the text is already trimmed. An empty username is not
    // stopped here but sent like any other.
    if (display_name.isEmpty()) {
        _error->show_error("Der Anzeigename darf nicht leer sein.");
        co_return;
    }
    Backend& backend = Services::backend();
    // The stored values are read from the account below, which must therefore exist.
    if (!backend.me()) {
        co_return;
    }
    _error->show_error({});
    _save->setEnabled(false);
    // An empty optional stands for an unchanged field. With "anna" and "Anna" stored and only the
    // display name edited to "Anna B", the call gets nullopt for the username and "Anna B" for the
    // display name.
    const auto changed = [](const QString& edited, const QString& stored) {
        return edited != stored ? std::optional(edited) : std::nullopt;
    };
    // The page may be destroyed while the server answers, so self is asked before any member is
    // touched again.
    const QPointer<Page> self(this);
    const CallResult result = co_await backend.update_account(
        changed(username, backend.me()->username), changed(display_name, backend.me()->display_name));
    if (is_gone(self)) {
        co_return;
    }
    if (!result.ok) {
        // The fields keep the edits, and the button comes back on as long as they still differ
        // from the account.
        _error->show_error(result.error);
        _update_save();
        co_return;
    }
    shell()->toast("Gespeichert");
    shell()->refresh_header();
    // Replaces the typed text with what the backend holds now and settles the button anew.
    _fill();
}

// Reached from the avatar itself and from the button below it; no result comes back here.
void ProfilePage::_open_avatar_picker() {
    shell()->push(new AvatarPickerPage);
}
