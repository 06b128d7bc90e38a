/*
 * Shows a status line while the stored session is being restored, and the form for signing in or
 * up only if that yields none. The constructor builds everything, hides the form and starts
 * _restore(); later _submit() registers or signs in, depending on _registering. Both coroutines
 * end in _enter_app(), which puts the app shell in place of this screen, and both check after
 * their wait whether the screen still exists. Where there is an on-screen keyboard, the bottom
 * margin grows with it.
 */
#include "scenes/start/start_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/device.h"
#include "scenes/app_window.h"
#include "scenes/main/app_shell.h"
#include "services/services.h"
#include "ui/error_line.h"
#include "ui/palette.h"

namespace {

constexpr int OUTER_MARGIN = 48;
constexpr int FORM_MARGIN = 32;
constexpr int FORM_SPACING = 20;

QLabel* label(const QString& text, const char* variant) {
    auto* label = new QLabel(text);
    // A dynamic property for the style sheet to select on. Set before the label is first shown, it
    // needs no renewed polish.
    label->setProperty("variant", variant);
    label->setWordWrap(true);
    return label;
}

QLineEdit* field(const QString& placeholder) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    return field;
}

// The margins beside the form give way before it would be narrower than its content, so that the
// form fits also a narrow window.
QLayout* beside_margins(QWidget* form) {
    auto* across = new QHBoxLayout;
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(0);
    // Preferred lets a spacer shrink below its 48, while the form's stretch takes all surplus
    // width. A width of 600 leaves the form 600 - 2 * 48 = 504; at 440, a form that needs 400
    // keeps them and each side gets 20.
    across->addSpacerItem(new QSpacerItem(OUTER_MARGIN, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    across->addWidget(form, 1);
    across->addSpacerItem(new QSpacerItem(OUTER_MARGIN, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    return across;
}

const QString SIGN_IN_LINK = QStringLiteral("Du hast schon ein Konto? Jetzt anmelden!");
const QString REGISTER_LINK = QStringLiteral("Noch kein Konto? Jetzt registrieren!");

// The button asks for the width of the longer of its texts in either mode, so that switching the
// mode never changes the margins that give way beside the form.
void keep_widest_width(QPushButton* button, const QStringList& texts) {
    int widest = 0;
    for (const QString& text : texts) {
        // Measured by setting each text in turn, so the last one stays in the button until
        // _apply_mode sets the one for the mode.
        button->setText(text);
        widest = qMax(widest, button->sizeHint().width());
    }
    button->setMinimumWidth(widest);
}

}  // namespace

const QString StartScreen::EMAIL_REQUIRED = QStringLiteral("Bitte gib deine E-Mail-Adresse ein.");
const QString StartScreen::PASSWORD_TOO_SHORT =
    QStringLiteral("Das Passwort muss mindestens 8 Zeichen lang sein.");

StartScreen::StartScreen(QWidget* parent) : QWidget(parent) {
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, OUTER_MARGIN, 0, OUTER_MARGIN);
    // This stretch and the one after the form share the spare height and keep the content in the
    // middle.
    _outer->addStretch();
    _outer->addWidget(label("Tolvani", "OnDarkLabel"), 0, Qt::AlignHCenter);
    _status = label("Anmeldung wird geprüft …", "OnDarkLabel");
    _outer->addWidget(_status, 0, Qt::AlignHCenter);
    _form = _build_form();
    _outer->addLayout(beside_margins(_form));
    _outer->addStretch();

    // The background is painted by hand in paintEvent, so a change of appearance has to ask for a
    // repaint.
    connect(&Services::settings(), &Settings::appearance_changed, this, qOverload<>(&QWidget::update));
    // Kept before any keyboard inset is added, so that later insets start from this value and do
    // not add up.
    _base_bottom_inset = _outer->contentsMargins().bottom();
    _connect_controls();
    _apply_mode();

    Backend& backend = Services::backend();
    // Shown once and then cleared, so that the next start screen does not repeat it. The text
    // waits in the hidden form and appears only if _restore shows the form.
    if (!backend.logout_message().isEmpty()) {
        _show_error(backend.logout_message());
        backend.clear_logout_message();
    }
    // Hidden before _restore starts: the coroutine runs at once and, if nothing makes it wait,
    // shows the form before it returns, which a later hide() would undo.
    _form->hide();
    _restore();
}

QWidget* StartScreen::_build_form() {
    auto* form = new QWidget;
    form->setObjectName("StartForm");
    form->setProperty("variant", "Card");
    form->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(FORM_MARGIN, FORM_MARGIN, FORM_MARGIN, FORM_MARGIN);
    layout->setSpacing(FORM_SPACING);

    _email = field("E-Mail-Adresse");
    // The hints only steer an on-screen keyboard; what was entered is checked in _submit.
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    _password = field("Passwort");
    _password->setEchoMode(QLineEdit::Password);
    _handle = field("Nutzername");
    _handle->setInputMethodHints(Qt::ImhNoAutoUppercase);
    _handle_hint =
        label("3 bis 20 Zeichen aus a–z, 0–9, _ und Punkt. Leer gelassen, bekommst du einen.", "MutedLabel");
    _error = new ErrorLine;
    _error->hide();
    _primary = new QPushButton;
    _mode = new QPushButton;
    _mode->setProperty("variant", "FlatButton");
    keep_widest_width(_mode, {SIGN_IN_LINK, REGISTER_LINK});

    // The element type is spelled out because the pointers have different types, from which none
    // could be deduced.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{_email, _password, _handle, _handle_hint, _error, _primary, _mode}) {
        layout->addWidget(widget);
    }
    return form;
}

void StartScreen::_connect_controls() {
    connect(_primary, &QPushButton::clicked, this, &StartScreen::_submit);
    connect(_mode, &QPushButton::clicked, this, &StartScreen::_switch_mode);
    connect(_email, &QLineEdit::returnPressed, _password, qOverload<>(&QWidget::setFocus));
    // Enter leads from field to field and submits at the last visible one. The mode is read at the
    // key press, as it can change after this connection is made.
    connect(_password, &QLineEdit::returnPressed, this, [this] {
        if (_registering) {
            _handle->setFocus();
        } else {
            _submit();
        }
    });
    connect(_handle, &QLineEdit::returnPressed, this, &StartScreen::_submit);
    Device& device = Services::device();
    if (device.has_on_screen_keyboard()) {
        connect(&device, &Device::keyboard_changed, this, &StartScreen::_update_keyboard_inset);
    }
}

void StartScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::LOGIN_BACKGROUND);
}

void StartScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (Services::device().has_on_screen_keyboard()) {
        _update_keyboard_inset();
    }
}

// Keeps the form above the on-screen keyboard while it is open.
void StartScreen::_update_keyboard_inset() {
    // The keyboard's height is taken as device pixels and scaled to layout units. With a window
    // and screen 800 high at a ratio of 2, the window has 1600 pixels and a pixel is 0.5 units; a
    // keyboard of 600 pixels adds 300 to the 48, giving a margin of 348.
    const double window_pixels = window()->height() * devicePixelRatioF();
    // A window without height would lead to a division by zero.
    if (window_pixels <= 0) {
        return;
    }
    const double units_per_pixel = height() / window_pixels;
    QMargins margins = _outer->contentsMargins();
    margins.setBottom(_base_bottom_inset + int(Services::device().keyboard_height() * units_per_pixel));
    _outer->setContentsMargins(margins);
}

void StartScreen::_apply_mode() {
    _handle->setVisible(_registering);
    _handle_hint->setVisible(_registering);
    _primary->setText(_registering ? "Jetzt registrieren" : "Jetzt anmelden");
    // The link offers the other mode: while registering it leads to signing in.
    _mode->setText(_registering ? SIGN_IN_LINK : REGISTER_LINK);
}

void StartScreen::_switch_mode() {
    _registering = !_registering;
    // An error from one mode would make no sense in the other. The typed texts stay.
    _show_error({});
    _apply_mode();
}

void StartScreen::_show_error(const QString& text) {
    _error->show_error(text);
    // A hidden line takes no room in the layout, so an empty error leaves no gap in the form.
    _error->setVisible(!text.isEmpty());
}

void StartScreen::_set_waiting(bool waiting) {
    _waiting = waiting;
    _primary->setEnabled(!waiting);
    _mode->setEnabled(!waiting);
}

QCoro::Task<> StartScreen::_restore() {
    QPointer<StartScreen> self(this);
    Backend& backend = Services::backend();
    const bool restored = co_await backend.restore_session();
    if (!self) {
        co_return;
    }
    // Also with the service unreachable: the session is still held, and calls retry later.
    if (restored || backend.session()) {
        _enter_app();
        co_return;
    }
    _status->hide();
    _form->show();
}

QCoro::Task<> StartScreen::_submit() {
    // Enter in a field submits too, not only the buttons that waiting disables.
    if (_waiting) {
        co_return;
    }
    // The password is not trimmed like the other two, since spaces may belong to it.
    const QString email = _email->text().trimmed();
    const QString password = _password->text();
    const QString handle = _handle->text().trimmed();
    if (email.isEmpty() || !email.contains('@')) {
        _show_error(EMAIL_REQUIRED);
        co_return;
    }
    // Counts code points, not UTF-16 units: four emoji outside the basic plane have a QString size
    // of 8 but count as 4 and are refused.
    if (password.toUcs4().size() < MIN_PASSWORD_LENGTH) {
        _show_error(PASSWORD_TOO_SHORT);
        co_return;
    }
    _show_error({});
    // Set before the wait, so that a second Enter meanwhile returns at the check above.
    _set_waiting(true);
    QPointer<StartScreen> self(this);
    Backend& backend = Services::backend();
    QString error;
    if (_registering) {
        error = co_await backend.register_email(email, password, handle);
    } else {
        error = co_await backend.login_email(email, password);
    }
    if (!self) {
        co_return;
    }
    // Lifted before the result is looked at, so that the form can be used again after an error.
    _set_waiting(false);
    if (!error.isEmpty()) {
        _show_error(error);
        co_return;
    }
    _enter_app();
}

void StartScreen::_enter_app() {
    // Put off to the event loop because _restore can get here while the constructor is still
    // running, before the screen sits in a window, and because the change of screen may destroy
    // this one under a running coroutine.
    QTimer::singleShot(0, this, [this] {
        if (AppWindow* window = AppWindow::of(this)) {
            window->show_screen(new AppShell);
        }
    });
}
