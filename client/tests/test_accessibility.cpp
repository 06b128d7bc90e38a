// Every screen of the app as a screen reader and a keyboard user meet it, against a real
// tolvani-server: names of all controls, the keyboard paths, announcements and large text.
#include <QAccessible>
#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "kit_support.h"
#include "page_texts.h"
#include "scenes/app_window.h"
#include "scenes/games/dice/dice_history_page.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/add_friend_page.h"
#include "scenes/pages/avatar_picker_page.h"
#include "scenes/pages/delete_account_page.h"
#include "scenes/pages/new_match_page.h"
#include "scenes/start/start_screen.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/accessibility.h"
#include "ui/app_look.h"
#include "ui/avatar.h"
#include "ui/avatars.h"
#include "ui/elided_label.h"
#include "ui/palette.h"
#include "ui/row.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

constexpr int WAIT_MS = 15000;
constexpr double LARGE_TEXT = 1.5;

const QList<QAccessible::Role> INTERACTIVE = {
    QAccessible::PushButton, QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::EditableText,
    QAccessible::ComboBox,   QAccessible::SpinBox,  QAccessible::Slider,      QAccessible::ListItem,
    QAccessible::Link,       QAccessible::PageTab,  QAccessible::MenuItem,    QAccessible::ButtonMenu};

QString describe(QAccessibleInterface* control) {
    QObject* object = control->object();
    QString where;
    for (QObject* above = object ? object->parent() : nullptr; above; above = above->parent()) {
        if (qobject_cast<Page*>(above) || above->inherits("StartScreen")) {
            where = above->metaObject()->className();
            break;
        }
    }
    return QString("%1 '%2' in %3")
        .arg(object ? object->metaObject()->className() : "?", object ? object->objectName() : "", where);
}

void collect_unnamed(QAccessibleInterface* node, QStringList& unnamed) {
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface* child = node->child(index);
        if (!child || child->state().invisible) {
            continue;
        }
        if (INTERACTIVE.contains(child->role()) && child->text(QAccessible::Name).trimmed().isEmpty()) {
            unnamed.append(describe(child));
        }
        collect_unnamed(child, unnamed);
    }
}

// The controls of the topmost layer (a pushed page, else the whole screen) that a screen reader
// would announce without a name.
QStringList unnamed_controls(QWidget* window) {
    QStringList unnamed;
    collect_unnamed(QAccessible::queryAccessibleInterface(Accessibility::focus_scope(window)), unnamed);
    return unnamed;
}

QString name_of(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// A button with an action to offer (not one that reads as text), or a field.
bool is_control(QWidget* widget) {
    if (qobject_cast<QLineEdit*>(widget)) {
        return true;
    }
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(widget)->actionInterface();
    return qobject_cast<QAbstractButton*>(widget) && actions && !actions->actionNames().isEmpty();
}

// Buttons and fields that a tap reaches but Tab does not.
QStringList controls_outside_the_tab_order(QWidget* scope) {
    const QList<QWidget*> stops = Accessibility::reading_order(scope);
    QStringList missed;
    for (QWidget* control : scope->findChildren<QWidget*>()) {
        const bool pressable = is_control(control);
        if (pressable && control->isVisible() && control->isEnabled() && !stops.contains(control)) {
            missed.append(name_of(control));
        }
    }
    return missed;
}

// Also in what screen readers read of painted widgets.
bool shows(QWidget* root, const QString& text) {
    if (page_texts(root).join('\n').contains(text)) {
        return true;
    }
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(), [&](QWidget* widget) {
        return widget->isVisible() && widget->accessibleName().contains(text);
    });
}

// The visible control whose accessible name starts with prefix.
QWidget* control_named(QWidget* root, const QString& prefix) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) &&
            name_of(widget).startsWith(prefix)) {
            return widget;
        }
    }
    return nullptr;
}

// The visible controls inside root whose accessible names start with prefix and that read as checked.
QStringList checked_controls(QWidget* root, const QString& prefix) {
    QStringList checked;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
        if (widget->isVisible() && control->state().checked && name_of(widget).startsWith(prefix)) {
            checked.append(name_of(widget));
        }
    }
    return checked;
}

// The controls a screen reader finds showing, walking the tree from node down.
void collect_showing(QAccessibleInterface* node, QList<QAccessibleInterface*>& showing) {
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface* child = node->child(index);
        if (!child || child->state().invisible) {
            continue;
        }
        if (INTERACTIVE.contains(child->role())) {
            showing.append(child);
        }
        collect_showing(child, showing);
    }
}

// What the alerts inside node say that show now: the texts a screen reader has been told to say.
void collect_alerts(QAccessibleInterface* node, QStringList& said) {
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface* child = node->child(index);
        if (!child || child->state().invisible) {
            continue;
        }
        if (child->role() == QAccessible::AlertMessage && !child->text(QAccessible::Name).isEmpty()) {
            said.append(child->text(QAccessible::Name));
        }
        collect_alerts(child, said);
    }
}

// What a screen reader finds showing inside node: each element's name and role.
void collect_readable(QAccessibleInterface* node, QList<std::pair<QString, QAccessible::Role>>& found) {
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface* child = node->child(index);
        if (child && !child->state().invisible) {
            found.append({child->text(QAccessible::Name), child->role()});
            collect_readable(child, found);
        }
    }
}

QStringList alerts_in(QWidget* root) {
    QStringList said;
    collect_alerts(QAccessible::queryAccessibleInterface(root), said);
    return said;
}

QLineEdit* field_for(QWidget* root, const QString& placeholder) {
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (field->isVisible() && field->placeholderText() == placeholder) {
            return field;
        }
    }
    return nullptr;
}

// Keys go where a keyboard's would: to the focused widget, else to the active window. Between two
// key presses the event loop runs, which shows what the last one added.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : QApplication::activeWindow(), Qt::Key(key), modifiers);
    for (int level = 0; level < 2; ++level) {
        QCoreApplication::processEvents();
    }
}

// Presses Tab until the focus is on a widget that satisfies found; false after a full round.
template <typename Found>
bool tab_to(QWidget* window, Found found) {
    const qsizetype stops = Accessibility::reading_order(Accessibility::focus_scope(window)).size();
    for (qsizetype step = 0; step <= stops; ++step) {
        if (QApplication::focusWidget() && found(QApplication::focusWidget())) {
            return true;
        }
        press(Qt::Key_Tab);
    }
    return false;
}

// Texts that do not fit where they are shown; elided titles are cut on purpose.
QStringList cut_texts(QWidget* root) {
    QStringList cut;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || qobject_cast<ElidedLabel*>(label)) {
            continue;
        }
        const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                            : label->width() >= label->sizeHint().width() &&
                                                  label->height() >= label->sizeHint().height();
        if (!fits) {
            cut.append(QString("'%1' %2x%3, needs %4x%5")
                           .arg(label->text())
                           .arg(label->width())
                           .arg(label->height())
                           .arg(label->sizeHint().width())
                           .arg(label->wordWrap() ? label->heightForWidth(label->width())
                                                  : label->sizeHint().height()));
        }
    }
    return cut;
}

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void icon_names_data();
    void icon_names();
    void start_screen_names_its_fields_and_takes_the_keyboard();
    void a_new_window_shows_no_ring_until_tab();
    void every_screen_names_its_controls_data();
    void every_screen_names_its_controls();
    void tabs_switch_and_pages_close_by_keyboard();
    void focus_ring_shows_in_both_appearances();
    void a_page_opened_by_a_tap_shows_no_ring_until_tab();
    void badge_count_is_part_of_the_tab_name();
    void toast_is_announced();
    void checkable_controls_act_on_every_action_data();
    void checkable_controls_act_on_every_action();
    void a_pushed_page_hides_what_it_covers();
    void avatars_are_described_data();
    void chat_bubbles_name_their_authors_and_new_messages_are_announced();
    void error_lines_are_announced_data();
    void error_lines_are_announced();
    void friends_tab_reads_as_what_it_shows();
    void a_failed_load_is_said_data();
    void a_failed_load_is_said();
    void avatars_are_described();
    void buttons_with_an_avatar_describe_it();
    void large_text_data();
    void large_text();

  private:
    // One signed-in app for the screens, with a friend, a match and a chat to show.
    SignedInApp& _app();
    void _settle();
    // A control, found once its screen has loaded; none after the deadline.
    template <typename Find>
    static QWidget* _wait_for(Find find);
    void _back_to_light();

    ServerFixture _server;
    std::unique_ptr<test_users::User> _anna;
    std::unique_ptr<SignedInApp> _signed_in;
    QString _match_id;
    // Of four-in-a-row, with Anna on turn, so that the home tab's badge counts nothing.
    QString _four_in_a_row_id;
};

void TestAccessibility::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestAccessibility::cleanupTestCase() {
    _signed_in.reset();
    _anna.reset();
}

SignedInApp& TestAccessibility::_app() {
    if (!_signed_in) {
        _signed_in = std::make_unique<SignedInApp>(_server.config_path());
        _anna = std::make_unique<test_users::User>(_server.config_path(), "Anna");
        Backend& me = _signed_in->backend();
        test_users::befriend(me, _anna->backend());
        _match_id = test_users::create_match(_anna->backend(), {me.user_id()});
        _four_in_a_row_id = test_users::create_match(_anna->backend(), {me.user_id()}, "connect_four");
        test_users::send_messages(_anna->backend(), me.user_id(), {"Hallo!"});
        _signed_in->wait_for_socket();
    }
    return *_signed_in;
}

// Widgets added to a shown layout are shown and laid out by queued events, a level per pass.
void TestAccessibility::_settle() {
    for (int level = 0; level < 4; ++level) {
        QCoreApplication::processEvents();
    }
}

void TestAccessibility::icon_names_data() {
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("name");
    for (auto name = UI::ICON_NAMES.cbegin(); name != UI::ICON_NAMES.cend(); ++name) {
        QTest::newRow(qPrintable(name.key())) << name.key() << name.value();
    }
}

// The kit's table is the one list of names: buttons and badges say it, and it has a name for every
// icon shipped, which every button showing it would otherwise lack.
void TestAccessibility::icon_names() {
    QFETCH(QString, icon);
    QFETCH(QString, name);
    std::unique_ptr<QAbstractButton> button(UI::icon_button(icon, [] {}));
    std::unique_ptr<QWidget> badge(UI::icon_badge(icon));
    QCOMPARE(name_of(button.get()), name);
    QCOMPARE(name_of(badge.get()), name);
    QDirIterator shipped(":/assets/icons", {"*.svg"});
    while (shipped.hasNext()) {
        const QString file = QFileInfo(shipped.next()).baseName();
        QVERIFY2(UI::ICON_NAMES.contains(file), qPrintable(file + " has no name"));
    }
}

// Tab goes down the form in reading order; the fields are named by their placeholders; Enter on
// the primary button registers and enters the app.
void TestAccessibility::start_screen_names_its_fields_and_takes_the_keyboard() {
    TestDevice device;
    QTemporaryDir dir;
    Services services(device, _server.config_path(), dir.path(), &AppLook::apply);
    AppWindow window;
    window.show_screen(new StartScreen);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY_WITH_TIMEOUT(shows(&window, "Jetzt anmelden"), WAIT_MS);
    const auto field = [&](const QString& name) {
        return
            [name](QWidget* widget) { return qobject_cast<QLineEdit*>(widget) && name_of(widget) == name; };
    };
    const auto button = [](const QString& text) {
        return [text](QWidget* widget) {
            auto* candidate = qobject_cast<QPushButton*>(widget);
            return candidate && candidate->text() == text;
        };
    };

    QVERIFY(tab_to(&window, button("Noch kein Konto? Jetzt registrieren!")));
    press(Qt::Key_Space);
    QVERIFY(shows(&window, "Jetzt registrieren"));
    QCOMPARE(unnamed_controls(&window), QStringList());

    QVERIFY(tab_to(&window, field("E-Mail-Adresse")));
    QTest::keyClicks(QApplication::focusWidget(), unique_email());
    press(Qt::Key_Tab);
    QVERIFY(field("Passwort")(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), "richtig-geheim");
    press(Qt::Key_Tab);
    QVERIFY(field("Nutzername")(QApplication::focusWidget()));
    press(Qt::Key_Tab);
    QVERIFY(button("Jetzt registrieren")(QApplication::focusWidget()));
    press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AppShell*>(window.current_screen()), WAIT_MS);
}

void TestAccessibility::every_screen_names_its_controls_data() {
    using Open = std::function<void(TestAccessibility*, AppShell*)>;
    QTest::addColumn<Open>("open");
    // Shown once the screen has loaded what it lists.
    QTest::addColumn<QString>("loaded");
    const auto tab = [](int index) {
        return [index](TestAccessibility*, AppShell* shell) { shell->show_tab(index); };
    };
    // What the tab's header button opens, or the tab itself when it has none.
    const auto header_action = [](int index) {
        return [index](TestAccessibility*, AppShell* shell) {
            shell->show_tab(index);
            if (auto* action = shell->findChild<QWidget*>("HeaderAction")->findChild<QAbstractButton*>()) {
                action->click();
            }
        };
    };
    QTest::newRow("home") << Open(tab(AppShell::TAB_HOME)) << "Anna";
    QTest::newRow("games") << Open(tab(AppShell::TAB_GAMES)) << "Dice";
    QTest::newRow("friends") << Open(tab(AppShell::TAB_FRIENDS)) << "Anna";
    QTest::newRow("profile") << Open(tab(AppShell::TAB_PROFILE)) << "Abmelden";
    for (int index = 0; index < AppShell::TABS.size(); ++index) {
        QTest::newRow(qPrintable("header button of " + AppShell::TABS[index].label))
            << Open(header_action(index)) << "";
    }
    QTest::newRow("dice match") << Open([](TestAccessibility* test, AppShell* shell) {
        shell->open_match(test->_match_id, "dice");
    }) << "Anna";
    QTest::newRow("four-in-a-row match") << Open([](TestAccessibility* test, AppShell* shell) {
        shell->open_match(test->_four_in_a_row_id, "connect_four");
    }) << "Anna ist am Zug";
    QTest::newRow("four-in-a-row history") << Open([](TestAccessibility* test, AppShell* shell) {
        shell->open_history(test->_four_in_a_row_id, "connect_four");
    }) << "Noch kein Stein gefallen.";
    QTest::newRow("game without a board") << Open([](TestAccessibility* test, AppShell* shell) {
        shell->open_match(test->_match_id, "word_guess");
    }) << "";
    QTest::newRow("friend") << Open([](TestAccessibility* test, AppShell* shell) {
        shell->open_friend({.id = test->_anna->id(), .display_name = "Anna"});
    }) << "Anna";
    QTest::newRow("chat") << Open([](TestAccessibility* test, AppShell* shell) {
        shell->open_chat({.id = test->_anna->id(), .display_name = "Anna"});
    }) << "Hallo!";
    QTest::newRow("new match") << Open([](TestAccessibility*, AppShell* shell) {
        auto* page = new NewMatchPage;
        page->game_id = "dice";
        shell->push(page);
    }) << "Anna";
    QTest::newRow("move history") << Open([](TestAccessibility* test, AppShell* shell) {
        auto* page = new DiceHistoryPage;
        page->match_id = test->_match_id;
        shell->push(page);
    }) << "";
    QTest::newRow("avatar picker") << Open([](TestAccessibility*, AppShell* shell) {
        shell->push(new AvatarPickerPage);
    }) << "Speichern";
    QTest::newRow("account deletion")
        << Open([](TestAccessibility*, AppShell* shell) { shell->push(new DeleteAccountPage); }) << "";
}

// Each screen as a screen reader walks it through the desktop's accessibility interface, and as a
// keyboard reaches it: every button and field is a Tab stop.
void TestAccessibility::every_screen_names_its_controls() {
    using Open = std::function<void(TestAccessibility*, AppShell*)>;
    QFETCH(Open, open);
    QFETCH(QString, loaded);
    SignedInApp& app = _app();
    AppShell* shell = app.shell();
    shell->show_tab(AppShell::TAB_HOME);
    open(this, shell);
    QWidget* window = &app.window();
    if (!loaded.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(shows(Accessibility::focus_scope(window), loaded), WAIT_MS);
    }
    _settle();
    const QStringList unnamed = unnamed_controls(window);
    QVERIFY2(unnamed.isEmpty(), qPrintable("unnamed: " + unnamed.join("; ")));
    const QStringList untabbable = controls_outside_the_tab_order(Accessibility::focus_scope(window));
    QVERIFY2(untabbable.isEmpty(), qPrintable("not reached by Tab: " + untabbable.join("; ")));
}

// With key events only: Tab to a tab button and Space selects it; Enter on a game tile pushes its
// page with the focus on the page's first control; Escape closes it and gives the focus back.
void TestAccessibility::tabs_switch_and_pages_close_by_keyboard() {
    SignedInApp& app = _app();
    QWidget* window = &app.window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    AppShell* shell = app.shell();
    shell->show_tab(AppShell::TAB_HOME);
    QTRY_VERIFY_WITH_TIMEOUT(shows(shell, "Anna"), WAIT_MS);

    const auto named = [](const QString& name) {
        return [name](QWidget* widget) { return name_of(widget).startsWith(name); };
    };
    QVERIFY(tab_to(window, named("Spiele")));
    press(Qt::Key_Space);
    QCOMPARE(shell->current_tab(), AppShell::TAB_GAMES);
    QTRY_VERIFY_WITH_TIMEOUT(shows(shell, "Dice"), WAIT_MS);

    QVERIFY(tab_to(window, named("Dice")));
    QWidget* tile = QApplication::focusWidget();
    press(Qt::Key_Return);
    QCOMPARE(shell->stack().size(), 1);
    QCOMPARE(name_of(QApplication::focusWidget()), QString("Zurück"));
    QVERIFY(shell->stack().last()->isAncestorOf(QApplication::focusWidget()));

    press(Qt::Key_Escape);
    QVERIFY(shell->stack().isEmpty());
    QCOMPARE(QApplication::focusWidget(), tile);
    QCOMPARE(shell->current_tab(), AppShell::TAB_GAMES);
    press(Qt::Key_Escape);
    QCOMPARE(shell->current_tab(), AppShell::TAB_HOME);

    // Escape goes back also from inside a text field.
    QVERIFY(tab_to(window, named("Freunde")));
    press(Qt::Key_Return);
    QCOMPARE(shell->current_tab(), AppShell::TAB_FRIENDS);
    QTRY_VERIFY_WITH_TIMEOUT(shows(shell, "Anna"), WAIT_MS);
    QVERIFY(tab_to(window, [shell](QWidget* widget) {
        return name_of(widget) == "Freund hinzufügen" &&
               shell->findChild<QWidget*>("HeaderAction")->isAncestorOf(widget);
    }));
    press(Qt::Key_Return);
    QCOMPARE(shell->stack().size(), 1);
    // The page puts the focus on its field itself.
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), "anna");
    press(Qt::Key_Escape);
    QVERIFY(shell->stack().isEmpty());
    QCOMPARE(name_of(QApplication::focusWidget()), QString("Freund hinzufügen"));
}

// The pushed page's back button takes the focus and with it a ring in PRIMARY, which its resting
// look lacks.
void TestAccessibility::focus_ring_shows_in_both_appearances() {
    SignedInApp& app = _app();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    press(Qt::Key_Shift);  // the keyboard was used last
    for (const bool dark : {true, false}) {
        app.set_dark(dark);
        auto* page = new NewMatchPage;
        page->game_id = "dice";
        app.shell()->push(page);
        QWidget* back = QApplication::focusWidget();
        QCOMPARE(name_of(back), QString("Zurück"));
        _settle();
        QVERIFY(kit_support::pixels_of(kit_support::picture(back), Palette::PRIMARY) > 100);
        QVERIFY(app.save_screenshot(SCREENSHOT_DIR, dark ? "focus_ring_dark.png" : "focus_ring_light.png"));
        back->clearFocus();
        QCOMPARE(kit_support::pixels_of(kit_support::picture(back), Palette::PRIMARY), 0);
        app.shell()->pop();
    }
}

// The window's activation would otherwise focus the header's avatar, ringed before anyone pressed a key.
void TestAccessibility::a_new_window_shows_no_ring_until_tab() {
    SignedInApp app(_server.config_path());
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    _settle();
    // The ring is drawn for the focused control only; the avatar's own colour may be PRIMARY.
    QCOMPARE(QApplication::focusWidget(), app.shell());
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), app.shell()->findChild<QPushButton*>("HeaderAvatar"));
}

void TestAccessibility::a_page_opened_by_a_tap_shows_no_ring_until_tab() {
    SignedInApp& app = _app();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    AppShell* shell = app.shell();
    shell->show_tab(AppShell::TAB_GAMES);
    QWidget* tile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tile = control_named(shell, "Dice")), WAIT_MS);
    kit_support::tap(tile);
    QCOMPARE(shell->stack().size(), 1);
    Page* page = shell->stack().last();
    QCOMPARE(QApplication::focusWidget(), page);
    QWidget* back = page->findChild<QAbstractButton*>();
    _settle();
    QCOMPARE(name_of(back), QString("Zurück"));
    QCOMPARE(kit_support::pixels_of(kit_support::picture(back), Palette::PRIMARY), 0);
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), back);
    shell->pop();
}

// A screen reader hears the home tab's badge with its name, and a chat row's with the row's.
void TestAccessibility::badge_count_is_part_of_the_tab_name() {
    SignedInApp& app = _app();
    AppShell* shell = app.shell();
    shell->show_tab(AppShell::TAB_GAMES);
    QWidget* home_tab = nullptr;
    for (QWidget* button : shell->findChild<QWidget*>("NavButtons")->findChildren<QPushButton*>()) {
        if (name_of(button).startsWith("Start")) {
            home_tab = button;
        }
    }
    QVERIFY(home_tab);
    QTRY_COMPARE_WITH_TIMEOUT(name_of(home_tab), QString("Start"), WAIT_MS);
    test_users::send_messages(_anna->backend(), app.backend().user_id(), {"Noch da?"});
    QTRY_COMPARE_WITH_TIMEOUT(name_of(home_tab), QString("Start, 1 neu"), WAIT_MS);
    shell->show_tab(AppShell::TAB_HOME);
    const auto chat_row = [shell] {
        for (QWidget* row : shell->tab_pages()[AppShell::TAB_HOME]->findChildren<Row*>()) {
            if (name_of(row).startsWith("Anna, Noch da?")) {
                return name_of(row);
            }
        }
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(chat_row(), QString("Anna, Noch da?, 1 neu"), WAIT_MS);
}

// A toast is an alert, which screen readers say as soon as it shows.
void TestAccessibility::toast_is_announced() {
    AppShell* shell = _app().shell();
    shell->toast("Partie beendet");
    QAccessibleInterface* toast = QAccessible::queryAccessibleInterface(shell->findChild<QWidget*>("Toast"));
    QCOMPARE(toast->role(), QAccessible::AlertMessage);
    QCOMPARE(toast->text(QAccessible::Name), QString("Partie beendet"));
    QVERIFY(!toast->state().invisible);
}

template <typename Find>
QWidget* TestAccessibility::_wait_for(Find find) {
    QWidget* found = nullptr;
    // Nothing found by the deadline is the null the caller checks.
    static_cast<void>(QTest::qWaitFor([&] { return (found = find()) != nullptr; }, WAIT_MS));
    return found;
}

void TestAccessibility::_back_to_light() {
    if (_app().services().settings().appearance() == "dark") {
        _app().set_dark(false);
    }
}

void TestAccessibility::checkable_controls_act_on_every_action_data() {
    // Opens the control's screen afresh and answers the control.
    using Open = std::function<QWidget*(TestAccessibility*, SignedInApp&)>;
    // Whether the app did what a tap on the control does.
    using Acted = std::function<bool(SignedInApp&)>;
    QTest::addColumn<Open>("open");
    QTest::addColumn<Acted>("acted");
    const auto picker = [](const QString& name) {
        return [name](TestAccessibility*, SignedInApp& app) {
            app.shell()->show_tab(AppShell::TAB_HOME);
            app.shell()->push(new AvatarPickerPage);
            return _wait_for([&] { return control_named(app.shell()->stack().last(), name); });
        };
    };
    const auto picked = [](const QString& prefix, const QString& name, const QString& preview) {
        return [=](SignedInApp& app) {
            Page* page = app.shell()->stack().last();
            return checked_controls(page, prefix) == QStringList{name} && shows(page, preview);
        };
    };
    QTest::newRow("tab") << Open([](TestAccessibility*, SignedInApp& app) {
        app.shell()->show_tab(AppShell::TAB_HOME);
        return control_named(app.shell()->findChild<QWidget*>("NavButtons"), "Freunde");
    }) << Acted([](SignedInApp& app) {
        return app.shell()->current_tab() == AppShell::TAB_FRIENDS &&
               app.shell()->tab_pages()[AppShell::TAB_FRIENDS]->isVisible();
    });
    QTest::newRow("avatar colour") << Open(picker("Farbe Grün"))
                                   << Acted(picked("Farbe ", "Farbe Grün", "Avatar: Fuchs auf Grün"));
    QTest::newRow("avatar motif") << Open(picker("Motiv Bär"))
                                  << Acted(picked("Motiv ", "Motiv Bär", "Avatar: Bär auf Orange"));
    QTest::newRow("appearance") << Open([](TestAccessibility* test, SignedInApp& app) {
        test->_back_to_light();
        app.shell()->show_tab(AppShell::TAB_PROFILE);
        return static_cast<QWidget*>(app_support::button(app.shell(), "Dunkel"));
    }) << Acted([](SignedInApp& app) {
        const QPushButton* dark = app_support::button(app.shell(), "Dunkel");
        return app.shell()->current_tab() == AppShell::TAB_PROFILE && dark && dark->isChecked() &&
               app.services().settings().appearance() == "dark";
    });
    QTest::newRow("friend to play with") << Open([](TestAccessibility*, SignedInApp& app) {
        app.shell()->show_tab(AppShell::TAB_HOME);
        auto* page = new NewMatchPage;
        page->game_id = "dice";
        app.shell()->push(page);
        return _wait_for([&] { return control_named(page, "Anna"); });
    }) << Acted([](SignedInApp& app) {
        return shows(app.shell()->stack().last(), "Partie mit 1 Freund starten");
    });
}

// Whatever a screen reader offers on a checkable control (Press, Toggle) does what a tap does.
void TestAccessibility::checkable_controls_act_on_every_action() {
    using Open = std::function<QWidget*(TestAccessibility*, SignedInApp&)>;
    using Acted = std::function<bool(SignedInApp&)>;
    QFETCH(Open, open);
    QFETCH(Acted, acted);
    SignedInApp& app = _app();
    QWidget* control = open(this, app);
    QVERIFY(control);
    QStringList actions = QAccessible::queryAccessibleInterface(control)->actionInterface()->actionNames();
    // Focusing is no tap.
    actions.removeAll(QAccessibleActionInterface::setFocusAction());
    QVERIFY(actions.contains(QAccessibleActionInterface::toggleAction()));
    for (const QString& action : actions) {
        control = open(this, app);
        QVERIFY(control);
        QVERIFY2(!acted(app), qPrintable(action));
        QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(action);
        QVERIFY2(QTest::qWaitFor([&] { return acted(app); }, WAIT_MS), qPrintable(action + " did nothing"));
    }
    _back_to_light();
    app.shell()->show_tab(AppShell::TAB_HOME);
}

// With the add-friend page open, nothing of the friends tab, the header or the tab bar beneath it
// reads as showing; uncovered, they do again.
void TestAccessibility::a_pushed_page_hides_what_it_covers() {
    SignedInApp& app = _app();
    AppShell* shell = app.shell();
    shell->show_tab(AppShell::TAB_FRIENDS);
    QTRY_VERIFY_WITH_TIMEOUT(shows(shell, "Anna"), WAIT_MS);
    QWidget* friends = shell->tab_pages()[AppShell::TAB_FRIENDS];
    shell->findChild<QWidget*>("HeaderAction")->findChild<QAbstractButton*>()->click();
    QCOMPARE(shell->stack().size(), 1);
    _settle();
    QList<QAccessibleInterface*> showing;
    collect_showing(QAccessible::queryAccessibleInterface(&app.window()), showing);
    QStringList beneath;
    for (QAccessibleInterface* control : showing) {
        if (!shell->stack().last()->isAncestorOf(qobject_cast<QWidget*>(control->object()))) {
            beneath.append(describe(control) + " " + control->text(QAccessible::Name));
        }
    }
    QVERIFY(!showing.isEmpty());
    QVERIFY2(beneath.isEmpty(), qPrintable("beneath: " + beneath.join("; ")));
    // Also read one by one, as a reader that knew them from before would.
    const QList<QWidget*> covered = friends->findChildren<QWidget*>();
    QVERIFY(std::all_of(covered.begin(), covered.end(), [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->state().invisible;
    }));
    shell->pop();
    // Uncovered, the tab loads again and may build new rows.
    QWidget* add_row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((add_row = control_named(friends, "Freund hinzufügen")), WAIT_MS);
    QVERIFY(!QAccessible::queryAccessibleInterface(add_row)->state().invisible);
}

void TestAccessibility::avatars_are_described_data() {
    QTest::addColumn<QString>("avatar_url");
    QTest::addColumn<QString>("name");
    QTest::newRow("first motif, first colour") << "fox:0"
                                               << "Avatar: Fuchs auf Orange";
    QTest::newRow("last motif, last colour") << "mouse:7"
                                             << "Avatar: Maus auf Sand";
    QTest::newRow("letter") << ""
                            << "Avatar: Anfangsbuchstabe A";
    QTest::newRow("not a choice") << "fox:8"
                                  << "Avatar: Anfangsbuchstabe A";
}

// Also fails on a motif or colour without a name, which its avatar and picker button would lack.
void TestAccessibility::avatars_are_described() {
    QFETCH(QString, avatar_url);
    QFETCH(QString, name);
    Avatar avatar;
    avatar.set_display_name(" anna");
    avatar.set_avatar_url(avatar_url);
    QCOMPARE(name_of(&avatar), name);
    for (const auto& [key, emoji] : Avatars::MOTIFS) {
        QVERIFY2(!Avatars::MOTIF_NAMES.value(key).isEmpty(), qPrintable(key + " has no name"));
    }
    QCOMPARE(Avatars::COLOR_NAMES.size(), Avatars::COLORS.size());
}

// Colour and side tell own messages from the partner's only to sighted users.
void TestAccessibility::chat_bubbles_name_their_authors_and_new_messages_are_announced() {
    SignedInApp& app = _app();
    AppShell* shell = app.shell();
    shell->open_chat({.id = _anna->id(), .display_name = "Anna"});
    Page* chat = shell->stack().last();
    QTRY_VERIFY_WITH_TIMEOUT(shows(chat, "Anna: Hallo!"), WAIT_MS);
    test_users::send_messages(app.backend(), _anna->id(), {"Bin da."});
    QTRY_VERIFY_WITH_TIMEOUT(shows(chat, "Du: Bin da."), WAIT_MS);
    // Neither the history nor the user's own message is said again.
    QCOMPARE(alerts_in(chat), QStringList());
    test_users::send_messages(_anna->backend(), app.backend().user_id(), {"Lust auf Dice?"});
    QTRY_VERIFY_WITH_TIMEOUT(shows(chat, "Anna: Lust auf Dice?"), WAIT_MS);
    QCOMPARE(alerts_in(chat), QStringList{"Anna: Lust auf Dice?"});
    shell->pop();
}

void TestAccessibility::error_lines_are_announced_data() {
    // Opens the page and answers it.
    using Open = std::function<QWidget*(AppShell*)>;
    QTest::addColumn<Open>("open");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("button");
    const auto pushed = [](auto make) {
        return [make](AppShell* shell) -> QWidget* {
            shell->push(make());
            return shell->stack().last();
        };
    };
    QTest::newRow("friend request") << Open(pushed([] { return new AddFriendPage; }))
                                    << "Nutzername, z. B. anna_92"
                                    << "ab"
                                    << "Anfrage senden";
    QTest::newRow("password check, from the server")
        << Open(pushed([] { return new DeleteAccountPage; })) << "Dein Passwort"
        << "nicht-das-passwort"
        << "Konto endgültig löschen";
    QTest::newRow("profile") << Open([](AppShell* shell) -> QWidget* {
        shell->show_tab(AppShell::TAB_PROFILE);
        return shell->tab_pages()[AppShell::TAB_PROFILE];
    }) << "a–z, 0–9, _ und ."
                             << "x"
                             << "Speichern";
}

// A form's error line is an alert that says its error as soon as it shows, and nothing before.
void TestAccessibility::error_lines_are_announced() {
    using Open = std::function<QWidget*(AppShell*)>;
    QFETCH(Open, open);
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(QString, button);
    AppShell* shell = _app().shell();
    shell->show_tab(AppShell::TAB_HOME);
    QWidget* page = open(shell);
    _settle();
    QLineEdit* line_edit = field_for(page, field);
    QVERIFY(line_edit);
    line_edit->setText(input);
    QCOMPARE(alerts_in(page), QStringList());
    QPushButton* submit = app_support::button(page, button);
    QVERIFY(submit);
    submit->click();
    QTRY_VERIFY_WITH_TIMEOUT(!app_support::error_line(page).isEmpty(), WAIT_MS);
    QCOMPARE(alerts_in(page), QStringList{app_support::error_line(page)});
    shell->show_tab(AppShell::TAB_HOME);
}

// Rows that do nothing are no buttons, headings read as written rather than in capitals, a row's
// buttons say whom they concern, and the window reads as a frame.
void TestAccessibility::friends_tab_reads_as_what_it_shows() {
    SignedInApp app(_server.config_path());
    test_users::User bruno(_server.config_path(), "Bruno");
    test_users::User clara(_server.config_path(), "Clara");
    test_users::send_request(bruno.backend(), app.backend());
    test_users::send_request(app.backend(), clara.backend());
    AppShell* shell = app.shell();
    shell->show_tab(AppShell::TAB_FRIENDS);
    QWidget* friends = shell->tab_pages()[AppShell::TAB_FRIENDS];
    QTRY_VERIFY_WITH_TIMEOUT(shows(friends, "Bruno") && shows(friends, "Clara"), WAIT_MS);
    _settle();
    QList<std::pair<QString, QAccessible::Role>> found;
    collect_readable(QAccessible::queryAccessibleInterface(friends), found);
    const auto role_of = [&found](const QString& prefix) {
        for (const auto& [name, role] : found) {
            if (name.startsWith(prefix)) {
                return role;
            }
        }
        return QAccessible::NoRole;
    };
    QCOMPARE(role_of("Freund hinzufügen"), QAccessible::PushButton);
    QCOMPARE(role_of("Bruno, möchte mit dir befreundet sein"), QAccessible::Grouping);
    QCOMPARE(role_of("Anfrage von Bruno annehmen"), QAccessible::PushButton);
    QCOMPARE(role_of("Anfrage von Bruno ablehnen"), QAccessible::PushButton);
    QCOMPARE(role_of("Clara, @"), QAccessible::Grouping);
    QCOMPARE(role_of("Anfrage an Clara zurückziehen"), QAccessible::PushButton);
    QCOMPARE(role_of("Anfragen (1)"), QAccessible::Heading);
    QCOMPARE(role_of("Gesendete Anfragen"), QAccessible::Heading);
    QCOMPARE(role_of("ANFRAGEN"), QAccessible::NoRole);
    QCOMPARE(QAccessible::queryAccessibleInterface(&app.window())->role(), QAccessible::Window);
}

// The error put in place of a list is an alert, said as soon as it shows.
void TestAccessibility::a_failed_load_is_said_data() {
    // Opens the screen once the server has gone.
    using Open = std::function<QWidget*(AppShell*)>;
    QTest::addColumn<Open>("open");
    // Pages with nothing loaded yet: a page that has content keeps it under the connection banner.
    QTest::newRow("match page") << Open([](AppShell* shell) -> QWidget* {
        shell->open_match("gone", "dice");
        return shell->stack().last();
    });
    QTest::newRow("move history") << Open([](AppShell* shell) -> QWidget* {
        auto* page = new DiceHistoryPage;
        page->match_id = "gone";
        shell->push(page);
        return page;
    });
}

void TestAccessibility::a_failed_load_is_said() {
    QFETCH(std::function<QWidget*(AppShell*)>, open);
    ServerFixture server;
    QVERIFY(server.start());
    SignedInApp app(server.config_path());
    QVERIFY(app.wait_for_socket());
    server.stop();
    QWidget* screen = open(app.shell());
    QTRY_VERIFY_WITH_TIMEOUT(app_support::button(screen, "Erneut versuchen"), WAIT_MS);
    const QStringList alerts = alerts_in(screen);
    QCOMPARE(alerts.size(), 1);
    QVERIFY2(page_texts(screen).contains(alerts.first()), qPrintable(alerts.first()));
}

// The picker's preview reads the choice; once stored, the header's and the profile's avatar
// buttons describe it.
void TestAccessibility::buttons_with_an_avatar_describe_it() {
    SignedInApp app(_server.config_path());
    AppShell* shell = app.shell();
    shell->push(new AvatarPickerPage);
    Page* picker = shell->stack().last();
    QVERIFY(shows(picker, "Avatar: Fuchs auf Orange"));
    app_support::button(picker, "Speichern")->click();
    QTRY_VERIFY_WITH_TIMEOUT(shell->stack().isEmpty(), WAIT_MS);
    shell->show_tab(AppShell::TAB_PROFILE);
    QStringList described;
    for (QAbstractButton* button : shell->findChildren<QAbstractButton*>()) {
        const QString description =
            QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description);
        if (button->isVisible() && !description.isEmpty()) {
            described.append(name_of(button) + ": " + description);
        }
    }
    described.sort();
    QCOMPARE(described, QStringList({"Avatar ändern: Avatar: Fuchs auf Orange",
                                     "Dein Profil: Avatar: Fuchs auf Orange"}));
}

void TestAccessibility::large_text_data() {
    using Open = std::function<void(AppShell*)>;
    QTest::addColumn<Open>("open");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("home") << Open([](AppShell* shell) { shell->show_tab(AppShell::TAB_HOME); }) << "Anna";
    QTest::newRow("new_match") << Open([](AppShell* shell) {
        auto* page = new NewMatchPage;
        page->game_id = "dice";
        shell->push(page);
    }) << "Anna";
    QTest::newRow("profile") << Open([](AppShell* shell) { shell->show_tab(AppShell::TAB_PROFILE); })
                             << "Abmelden";
}

// Texts half as large again, as the desktop's large-text settings make them, still fit.
void TestAccessibility::large_text() {
    using Open = std::function<void(AppShell*)>;
    QFETCH(Open, open);
    QFETCH(QString, loaded);
    SignedInApp& app = _app();
    for (const bool dark : {false, true}) {
        if (dark) {
            app.set_dark(true);
        }
        qApp->setStyleSheet(ThemeBuilder::build(LARGE_TEXT));
        AppShell* shell = app.shell();
        shell->show_tab(AppShell::TAB_HOME);
        open(shell);
        QTRY_VERIFY_WITH_TIMEOUT(shows(Accessibility::focus_scope(&app.window()), loaded), WAIT_MS);
        _settle();
        const QString name =
            QString("large_text_%1_%2.png").arg(QTest::currentDataTag(), dark ? "dark" : "light");
        QVERIFY(app.save_screenshot(SCREENSHOT_DIR, name));
        const QStringList cut = cut_texts(&app.window());
        QVERIFY2(cut.isEmpty(), qPrintable("cut: " + cut.join("; ")));
    }
    // Back to the sheet that ships.
    app.set_dark(false);
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
