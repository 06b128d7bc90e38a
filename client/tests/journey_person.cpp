/*
 * Drives the real app window by text commands from standard input, one per line with tab-separated
 * fields, and answers each with a line that starts with "ok" or "fail". _read_commands cuts the
 * input into lines, _run picks the handler by the first field, and the handlers look for widgets
 * mostly below what _screen() returns. They poll through wait_until, because the app changes only
 * while the event loop runs. Most failures list the texts on screen, so the reader of the answer
 * sees where the app stood.
 */
#include "journey_person.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTest>

#include "kit_support.h"
#include "page_texts.h"
#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/sheet_row.h"
#include "scenes/main/app_shell.h"
#include "scenes/main/tab_button.h"
#include "scenes/start/start_screen.h"
#include "signed_in_app.h"
#include "ui/app_look.h"
#include "ui/avatar.h"
#include "ui/popup_menu.h"
#include "ui/row.h"

namespace {

// The limit holds for each wait, not for a whole command: _type waits for the field and then for
// its focus, which can add up to 40 seconds.
constexpr int WAIT_MS = 20000;
const QString ROLL = QStringLiteral("Würfeln");

const QHash<QString, Qt::Key> KEYS = {
    {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}, {"Space", Qt::Key_Space}, {"Down", Qt::Key_Down}};

// Keeps the event loop running between checks, so painting, timers and network replies go on while
// a command waits. The condition runs many times and must look up its widgets anew on each run.
bool wait_until(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, WAIT_MS);
}

// Takes a test instead of a fixed text because _roll looks for the button under two different
// texts. Hidden and disabled buttons are passed over; null means none fits yet.
QPushButton* enabled_button(QWidget* root, const std::function<bool(const QString&)>& text_fits) {
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->isEnabled() && text_fits(button->text())) {
            return button;
        }
    }
    return nullptr;
}

// Without a key the first selectable row will do; with one, _score finds the row it picked again.
SheetRow* selectable_row(QWidget* root, const QString& key = {}) {
    for (SheetRow* row : root->findChildren<SheetRow*>()) {
        if (row->isVisible() && row->selectable() && (key.isEmpty() || row->key() == key)) {
            return row;
        }
    }
    return nullptr;
}

}  // namespace

JourneyPerson::JourneyPerson(const QString& server_cfg, bool dark, QString screenshot_dir)
    : _screenshot_dir(std::move(screenshot_dir)) {
    // Must be set before the services are built, since Settings works out and shows the look in
    // its constructor.
    _device.dark_mode = dark;
    // Comes before the first screen, because screens reach the services through static accessors
    // that need a current instance.
    _services = std::make_unique<Services>(_device, server_cfg, _dir.path(), &AppLook::apply);
    _window = std::make_unique<AppWindow>();
    _window->show_screen(new StartScreen);
    // Phone-sized also where the offscreen screen is smaller.
    _window->resize(720, 1280);
    _window->show();
    _input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(_input, &QSocketNotifier::activated, this, &JourneyPerson::_read_commands);
}

void JourneyPerson::_read_commands() {
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero is the end of the input and a negative count a read error; both end the app.
    if (got <= 0) {
        QCoreApplication::quit();
        return;
    }
    _pending.append(buffer, int(got));
    // Commands run one at a time; those that arrive meanwhile wait in the buffer.
    _input->setEnabled(false);
    // One read may bring several commands or only part of one. After "key\tEscape\nta" the key
    // command runs and "ta" stays in _pending until the rest of its line arrives.
    for (qsizetype end = _pending.indexOf('\n'); end >= 0; end = _pending.indexOf('\n')) {
        const QString line = QString::fromUtf8(_pending.left(end));
        _pending.remove(0, end + 1);
        // An answer must stay on one line, since the newline marks its end, and texts from the
        // screen may hold line breaks.
        const QString answer = _run(line.split('\t')).replace('\n', ' ');
        ::write(STDOUT_FILENO, (answer + '\n').toUtf8().constData(), (answer + '\n').toUtf8().size());
    }
    // Input that came in while the notifier was off is still unread, so it activates the notifier
    // again.
    _input->setEnabled(true);
}

QString JourneyPerson::_run(const QStringList& command) {
    using Command = std::function<QString(const QString&, const QString&)>;
    const QHash<QString, Command> commands = {
        {"tap", [this](const QString& text, const QString&) { return _tap(text); }},
        {"tap_in_row",
         [this](const QString& row, const QString& index) { return _tap_in_row(row, index.toInt()); }},
        {"tap_icon", [this](const QString& index, const QString&) { return _tap_icon(index.toInt()); }},
        {"type",
         [this](const QString& placeholder, const QString& text) { return _type(placeholder, text); }},
        {"key", [this](const QString& key, const QString&) { return _key(key); }},
        {"wait", [this](const QString& text, const QString&) { return _wait(text, true); }},
        {"wait_gone", [this](const QString& text, const QString&) { return _wait(text, false); }},
        {"wait_in_row", [this](const QString& row, const QString& text) { return _wait_in_row(row, text); }},
        {"wait_avatar", [this](const QString& row, const QString&) { return _wait_avatar(row); }},
        {"badge", [this](const QString& tab, const QString& count) { return _wait_badge(tab, count); }},
        {"shot", [this](const QString& name, const QString&) { return _screenshot(name); }},
        {"roll", [this](const QString&, const QString&) { return _roll(); }},
        {"score", [this](const QString&, const QString&) { return _score(true); }},
        {"try_score", [this](const QString&, const QString&) { return _score(false); }},
        {"texts", [this](const QString&, const QString&) { return "ok " + _texts().join(" ¦ "); }},
        {"minimise",
         [this](const QString&, const QString&) {
             _window->showMinimized();
             return QString("ok");
         }},
    };
    // value() gives an empty string for a missing field and an empty function for an unknown name,
    // which the next line tests. The line "tap_in_row\tAnna\t1" calls _tap_in_row("Anna", 1); a
    // missing or non-numeric index becomes 0.
    const Command run = commands.value(command.value(0));
    return run ? run(command.value(1), command.value(2)) : "fail unknown command " + command.value(0);
}

// Picks what the person would act on: a visible popup menu first, then the last page on the
// shell's stack, then the current screen itself.
QWidget* JourneyPerson::_screen() const {
    for (PopupMenu* menu : _window->findChildren<PopupMenu*>()) {
        if (menu->isVisible()) {
            return menu;
        }
    }
    auto* shell = qobject_cast<AppShell*>(_window->current_screen());
    if (shell && !shell->stack().isEmpty()) {
        return shell->stack().last();
    }
    return _window->current_screen();
}

QStringList JourneyPerson::_texts() const {
    QStringList texts = page_texts(_screen());
    if (auto* shell = qobject_cast<AppShell*>(_window->current_screen())) {
        // The prefix lets a wait tell the toast from the same words on the page. The line is there
        // even while the toast is empty.
        texts << "toast: " + app_support::toast_text(shell);
    }
    return texts;
}

QString JourneyPerson::_failure(const QString& what) const {
    return "fail " + what + " — on screen: " + _texts().join(" ¦ ");
}

QString JourneyPerson::_tap(const QString& text) {
    QWidget* target = nullptr;
    wait_until([&] {
        app_support::settle_layouts();
        QList<QWidget*> found = widgets_showing(_screen(), text);
        // The tab bar lies outside a pushed page.
        found << widgets_showing(_window->current_screen(), text);
        // Painted buttons, such as the avatar picker's motif tiles, show their text themselves.
        for (QAbstractButton* button : _screen()->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->text() == text) {
                found << button;
            }
        }
        for (TabButton* tab : _window->findChildren<TabButton*>()) {
            if (tab->label() == text) {
                found << tab;
            }
        }
        // The order of the searches above is the order of preference: the page or menu, the whole
        // current screen, painted buttons, then tabs. Only the first find counts, so the wait goes
        // on while it is disabled, even if a later one is enabled.
        target = found.isEmpty() ? nullptr : found.first();
        return target && target->isEnabled();
    });
    // The target is null only if the last look found nothing.
    if (!target) {
        return _failure("nothing to tap shows \"" + text + "\"");
    }
    return app_support::tap_in_view(target) ? "ok" : _failure("\"" + text + "\" never came into view");
}

// The index counts from 0 over the buttons inside the first widget found for the title, hidden
// ones included.
QString JourneyPerson::_tap_in_row(const QString& row_title, int button) {
    QList<QAbstractButton*> buttons;
    wait_until([&] {
        app_support::settle_layouts();
        const QList<QWidget*> rows = widgets_showing(_screen(), row_title);
        buttons = rows.isEmpty() ? QList<QAbstractButton*>() : rows.first()->findChildren<QAbstractButton*>();
        // The buttons may appear later than the row, so this waits until the index exists: index 1
        // needs at least two buttons.
        return button < buttons.size();
    });
    if (button >= buttons.size()) {
        return _failure("no button " + QString::number(button) + " in row \"" + row_title + "\"");
    }
    return app_support::tap_in_view(buttons[button]) ? "ok"
                                                     : _failure("the row's button never came into view");
}

// Buttons without text can't be named in a command, so they are counted from 0 among the visible
// ones on the screen.
QString JourneyPerson::_tap_icon(int index) {
    QList<QAbstractButton*> icons;
    wait_until([&] {
        app_support::settle_layouts();
        // The condition runs repeatedly; without clearing, each look would add the same buttons
        // again and shift the index.
        icons.clear();
        for (QAbstractButton* button : _screen()->findChildren<QAbstractButton*>()) {
            // A Row without text is left out, so that rows do not take up places in the count.
            if (button->isVisible() && button->text().isEmpty() && !qobject_cast<Row*>(button)) {
                icons << button;
            }
        }
        return index < icons.size() && icons[index]->isEnabled();
    });
    if (index >= icons.size()) {
        return _failure("no icon button " + QString::number(index));
    }
    return app_support::tap_in_view(icons[index]) ? "ok" : _failure("the icon button never came into view");
}

// Names the field by its placeholder. If several visible fields share it, the last one found is
// used.
QString JourneyPerson::_type(const QString& placeholder, const QString& text) {
    QLineEdit* field = nullptr;
    wait_until([&] {
        for (QLineEdit* candidate : _screen()->findChildren<QLineEdit*>()) {
            if (candidate->isVisible() && candidate->placeholderText() == placeholder) {
                field = candidate;
            }
        }
        return field != nullptr;
    });
    if (!field) {
        return _failure("no field \"" + placeholder + "\"");
    }
    // The keys are sent only after the field has the focus, as they would be for a person typing.
    if (!app_support::tap_in_view(field) || !wait_until([&] { return field->hasFocus(); })) {
        return _failure("the field \"" + placeholder + "\" took no focus");
    }
    // With everything selected, the first typed character replaces the old content. An empty text
    // types nothing, so the old content stays.
    field->selectAll();
    QTest::keyClicks(field, text);
    return "ok";
}

QString JourneyPerson::_key(const QString& name) {
    // The key goes where the focus is, or to the window when nothing has it. The name must be one
    // of KEYS, since value() does not report an unknown one.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : _window.get();
    QTest::keyClick(target, KEYS.value(name));
    return "ok";
}

QString JourneyPerson::_wait(const QString& text, bool shown) {
    const auto showing = [&] {
        for (const QString& line : _texts()) {
            // Part of a line is enough: waiting for "Anna" is met by "Anna is online". With shown
            // false, the wait ends only when no line holds the text, the toast line included.
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    };
    return wait_until([&] { return showing() == shown; })
               ? "ok"
               : _failure(shown ? "never saw \"" + text + "\"" : "\"" + text + "\" stayed");
}

QString JourneyPerson::_wait_in_row(const QString& row_title, const QString& text) {
    const auto shows = [&] {
        for (QWidget* row : widgets_showing(_screen(), row_title)) {
            // This asks the list, not a string, so the text must equal a whole entry, unlike in
            // _wait. If several rows show the title, one of them is enough.
            if (page_texts(row).contains(text)) {
                return true;
            }
        }
        return false;
    };
    return wait_until(shows) ? "ok" : _failure("the row \"" + row_title + "\" never showed \"" + text + "\"");
}

QString JourneyPerson::_wait_avatar(const QString& row_title) {
    const auto has_motif = [&] {
        for (QWidget* row : widgets_showing(_screen(), row_title)) {
            for (Avatar* avatar : row->findChildren<Avatar*>()) {
                // An empty URL means that no avatar was chosen, so the wait lasts until an avatar
                // in one of the matching rows has one.
                if (!avatar->avatar_url().isEmpty()) {
                    return true;
                }
            }
        }
        return false;
    };
    return wait_until(has_motif) ? "ok"
                                 : _failure("the row \"" + row_title + "\" never showed a chosen avatar");
}

QString JourneyPerson::_wait_badge(const QString& tab, const QString& count) {
    // The count is compared as text. An empty count waits until the tab shows no badge, because
    // _badge then returns an empty string.
    return wait_until([&] { return _badge(tab) == count; })
               ? "ok"
               : _failure("the badge on " + tab + " is " + _badge(tab));
}

QString JourneyPerson::_badge(const QString& tab) const {
    for (TabButton* button : _window->findChildren<TabButton*>()) {
        if (button->label() != tab) {
            continue;
        }
        // The first visible label inside the tab is taken as its badge; hidden ones are skipped.
        for (QLabel* badge : button->findChildren<QLabel*>()) {
            if (badge->isVisible()) {
                return badge->text();
            }
        }
    }
    return {};
}

QString JourneyPerson::_screenshot(const QString& name) {
    // A toast left from an earlier step would cover the screen in the picture.
    auto* shell = qobject_cast<AppShell*>(_window->current_screen());
    // Without an AppShell there is no toast to wait for. The result is not checked, so a toast
    // that outlasts the limit does not fail the command.
    wait_until([&] { return !shell || app_support::toast_text(shell).isEmpty(); });
    app_support::settle_layouts();
    // A screen the window would have to scroll sideways does not fit a phone.
    if (const int width = _window->current_screen()->width(); width > _window->width()) {
        // A screen 760 wide in a window of 720 ends here, before a picture is written.
        return _failure(QString("the screen is %1 wide, the window %2").arg(width).arg(_window->width()));
    }
    QDir().mkpath(_screenshot_dir);
    return _window->grab().save(QDir(_screenshot_dir).filePath(name + ".png")) ? "ok" : "fail screenshot";
}

// Rolls once on the person's turn and waits until the dice may be scored.
QString JourneyPerson::_roll() {
    QPushButton* roll = nullptr;
    if (!wait_until([&] {
            auto* page = qobject_cast<DiceGamePage*>(_screen());
            // The text must be exactly ROLL, so a button that already carries an addition in
            // brackets does not match. On a screen other than a dice page the wait simply goes on.
            roll = page ? enabled_button(page, [](const QString& text) { return text == ROLL; }) : nullptr;
            return roll != nullptr;
        })) {
        return _failure("no turn to roll");
    }
    if (!app_support::tap_in_view(roll)) {
        return _failure("the roll button never came into view");
    }
    // The roll has landed when two things hold at once: the button is enabled again with ROLL and
    // an opening bracket, and at least one row can be filled.
    return wait_until([&] {
        QWidget* page = _screen();
        return enabled_button(page, [](const QString& text) { return text.startsWith(ROLL + " ("); }) &&
               selectable_row(page);
    })
               ? "ok"
               : _failure("the roll never landed");
}

// Picks the first row the dice may fill and taps it again to score; when asked, waits until the turn
// has passed.
QString JourneyPerson::_score(bool until_passed) {
    SheetRow* row = nullptr;
    if (!wait_until([&] { return (row = selectable_row(_screen())) != nullptr; })) {
        return _failure("no row to score");
    }
    // The key is kept because the page may renew its rows while the event loop runs; the wait
    // below finds the row again by it. A row that is already selected skips the first tap, since a
    // tap on it would score.
    const QString key = row->key();
    // A row picked before a failed score is still picked.
    if (!row->selected() && (!app_support::tap_in_view(row) || !wait_until([&] {
            return (row = selectable_row(_screen(), key)) && row->selected();
        }))) {
        return _failure("the row " + key + " was not picked");
    }
    if (!app_support::tap_in_view(row)) {
        return _failure("the picked row " + key + " never came into view");
    }
    // For try_score the tap itself is the result; whether the score went through is left to later
    // commands.
    if (!until_passed) {
        return "ok";
    }
    // The turn counts as passed once no visible row can be selected any more.
    return wait_until([&] { return !selectable_row(_screen()); }) ? "ok"
                                                                  : _failure("the score " + key + " stayed");
}
