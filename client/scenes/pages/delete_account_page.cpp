/*
 * Asks for the password, has the backend verify it, then deletes the account and puts the start
 * screen in the window. The button and Enter both run _on_delete, and the button's enabled state
 * doubles as the lock against a second run. A refusal from either backend call reaches _fail,
 * which shows it and releases the lock, if the page still exists.
 */
#include "scenes/pages/delete_account_page.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "scenes/app_window.h"
#include "scenes/pages/navigator.h"
#include "scenes/start/start_screen.h"
#include "services/services.h"
#include "ui/error_line.h"
#include "ui/ui.h"

const QString DeleteAccountPage::WARNING = QStringLiteral(
    "Wenn du dein Konto löschst, werden dein Profil, deine Freundschaften, Chats und "
    "Bestenlisten-Einträge endgültig entfernt. Laufende Partien mit anderen werden abgebrochen.\n\n"
    "Das lässt sich nicht rückgängig machen.");

DeleteAccountPage::DeleteAccountPage(QWidget* parent) : Page(parent) {}

void DeleteAccountPage::build() {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(UI::page_header("Konto löschen", [this] { shell()->pop(); }));
    QLayout* column = UI::scroll_list(this)->layout();

    auto* warning = new QLabel(WARNING);
    warning->setWordWrap(true);
    column->addWidget(warning);
    column->addWidget(UI::section("Passwort zur Bestätigung"));
    _password = new QLineEdit;
    _password->setEchoMode(QLineEdit::Password);
    _password->setPlaceholderText("Dein Passwort");
    // Keeps an on-screen keyboard from capitalising or predicting, which would alter a password
    // that is used as typed.
    _password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                   Qt::ImhNoAutoUppercase);
    connect(_password, &QLineEdit::returnPressed, this, [this] { _on_delete(); });
    column->addWidget(_password);
    _delete = UI::text_button(
        "Konto endgültig löschen", [this] { _on_delete(); }, "DangerButton");
    column->addWidget(_delete);
    _error = new ErrorLine;
    column->addWidget(_error);
    column->addWidget(UI::text_button(
        "Abbrechen", [this] { shell()->pop(); }, "FlatButton"));
}

// The password is used as typed, white space and all. Leaving the page during the check cancels;
// once the account is deleted the app returns to the start screen even if the page has gone, as
// nothing is signed in any more.
QCoro::Task<> DeleteAccountPage::_on_delete() {
    // Enter does what the button does, so nothing while a deletion runs.
    if (!_delete->isEnabled()) {
        co_return;
    }
    const QString password = _password->text();
    // Checked before the button is disabled, so there is no lock to release here.
    if (password.isEmpty()) {
        _error->show_error("Bitte gib dein Passwort ein.");
        co_return;
    }
    _error->show_error({});
    _delete->setEnabled(false);
    const QPointer<Page> self(this);
    // Looked up before the first wait, while the page surely exists; afterwards the window is
    // reached without the page.
    const QPointer<AppWindow> window = AppWindow::of(this);
    Backend& backend = Services::backend();
    // The answer is the error text, so an empty one means the password was accepted.
    const QString refused = co_await backend.verify_password(password);
    if (is_gone(self)) {
        co_return;
    }
    if (!refused.isEmpty()) {
        _fail(refused);
        co_return;
    }
    const CallResult deleted = co_await backend.delete_account();
    // The page may be gone by now, so the success path uses only local variables.
    if (deleted.ok) {
        if (window) {
            window->show_screen(new StartScreen);
        }
        co_return;
    }
    // _fail touches the page's widgets, so it needs the check that success does without.
    if (!is_gone(self)) {
        _fail(deleted.error);
    }
}

void DeleteAccountPage::_fail(const QString& error) {
    _error->show_error(error);
    _delete->setEnabled(true);
}
