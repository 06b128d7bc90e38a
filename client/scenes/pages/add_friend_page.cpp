/*
 * Builds a one-field form and sends the typed name as a friend request. The button and the Enter
 * key both lead to `_send`, which checks the length and then waits for the backend. The send
 * button's enabled state doubles as the mark of a running request, so both ways in stay shut until
 * the reply. Success closes the page with a toast; a refusal leaves the form ready for another
 * try.
 */
#include "scenes/pages/add_friend_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "scenes/pages/navigator.h"
#include "services/services.h"
#include "ui/error_line.h"
#include "ui/ui.h"

namespace {

constexpr int FORM_SPACING = 20;

const QString HINT = QStringLiteral(
    "Gib den Nutzernamen ein. Sobald die Anfrage angenommen ist, könnt ihr chatten und gegeneinander "
    "spielen.");

QLabel* wrapped_label(const QString& text, const QString& style = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (!style.isEmpty()) {
        UI::set_variant(label, style);
    }
    return label;
}

// As the toast names it: lower case, without one leading "@".
QString shown_username(const QString& typed) {
    const QString name = typed.toLower();
    // Only the first "@" goes: "@Anna_92" gives "anna_92", but "@@anna" gives "@anna".
    return name.startsWith('@') ? name.mid(1) : name;
}

}  // namespace

void AddFriendPage::build() {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(UI::page_header("Freund hinzufügen", [this] { shell()->pop(); }));

    auto* form = new QVBoxLayout;
    form->setContentsMargins(UI::SCREEN_MARGIN * 2, UI::SCREEN_MARGIN, UI::SCREEN_MARGIN * 2,
                             UI::SCREEN_MARGIN);
    form->setSpacing(FORM_SPACING);
    form->addWidget(wrapped_label(HINT));
    _field = new QLineEdit;
    _field->setPlaceholderText("Nutzername, z. B. anna_92");
    _field->setMaxLength(FIELD_MAX_LENGTH);
    form->addWidget(_field);
    _send_button = UI::text_button("Anfrage senden", [this] { _send(); });
    form->addWidget(_send_button);
    _error = new ErrorLine;
    form->addWidget(_error);
    const auto& me = Services::backend().me();
    QLabel* own = wrapped_label(QString("Dein eigener Nutzername: @%1").arg(me ? me->username : QString()),
                                "MutedLabel");
    own->setAlignment(Qt::AlignCenter);
    form->addWidget(own);
    form->addStretch();
    page->addLayout(form, 1);

    // Enter does what the button does, so not while a request is on its way.
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        if (_send_button->isEnabled()) {
            _send();
        }
    });
    _field->setFocus();
}

QCoro::Task<> AddFriendPage::_send() {
    const QString typed = _field->text().trimmed();
    // "@ab" passes with 3 characters, "ab" does not; nothing is sent for a shorter entry.
    if (typed.size() < MIN_TYPED_LENGTH) {
        _error->show_error("Bitte gib einen Nutzernamen ein.");
        co_return;
    }
    _error->show_error({});
    _send_button->setEnabled(false);
    // The page can be destroyed during the wait, so no member may be touched after it before this
    // pointer is checked.
    const QPointer<Page> self(this);
    const CallResult sent = co_await Services::backend().add_friend_by_username(typed);
    if (is_gone(self)) {
        co_return;
    }
    _send_button->setEnabled(true);
    if (!sent.ok) {
        _error->show_error(sent.error);
        co_return;
    }
    // Uses the text taken before the wait, so later edits to the field don't change the name
    // shown.
    shell()->toast(QString("Anfrage an @%1 gesendet").arg(shown_username(typed)));
    shell()->pop();
}
