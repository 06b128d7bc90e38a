// The shell driven with probe pages that record what the shell asks of them, signed in at a real
// tolvani-server.
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSequentialAnimationGroup>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "kit_support.h"
#include "platform/realtime_socket.h"
#include "scenes/app_window.h"
#include "scenes/main/app_shell.h"
#include "scenes/main/tab_button.h"
#include "scenes/pages/page.h"
#include "scenes/start/start_screen.h"
#include "server_fixture.h"
#include "test_accounts.h"
#include "test_device.h"
#include "ui/app_look.h"

using kit_support::tap;

namespace {

// Writes "shown NAME" and "notified NAME CODE" into a log shared by all probes.
class ProbePage : public Page {
  public:
    ProbePage(QString name, QStringList* log) : _name(std::move(name)), _log(log) {}

    QString page_title() const override { return _name; }
    void on_shown() override { _log->append("shown " + _name); }
    void on_notification(const ServerNotification& notification) override {
        _log->append(QString("notified %1 %2").arg(_name).arg(notification.code));
    }

  private:
    QString _name;
    QStringList* _log;
};

}  // namespace

class TestAppShell : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void no_tab_page_shows_until_the_account_is_settled();
    void back_inputs_data();
    void back_inputs();
    void tapping_the_selected_tab_reloads_it();
    void show_tab_from_deep_in_the_stack_uncovers_each_page();
    void badges_data();
    void badges();
    void a_second_toast_replaces_the_first();
    void only_later_connections_reload_the_top_page();
    void notifications_reach_hidden_and_covered_pages();
    void appearance_change_rebuilds_on_the_stored_tab();
    void rebuilt_shell_reloads_on_the_next_connection();
    void leaving_returns_to_the_start_screen_data();
    void leaving_returns_to_the_start_screen();

  private:
    AppShell* _new_shell();
    AppShell* _shell() const { return qobject_cast<AppShell*>(_window->current_screen()); }
    // Opens the shell and waits until it has selected its first tab.
    void _open();
    void _push(const QString& name);

    ServerFixture _server;
    TestDevice _device;
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<Services> _services;
    std::unique_ptr<QSignalSpy> _connected;
    std::unique_ptr<AppWindow> _window;
    QStringList _log;
};

void TestAppShell::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

// A stored session, as the start screen leaves it when it enters the app.
void TestAppShell::init() {
    _dir = std::make_unique<QTemporaryDir>();
    test_accounts::register_stored(_server.config_path(), _dir->path());
    _services = std::make_unique<Services>(_device, _server.config_path(), _dir->path(), &AppLook::apply);
    _connected = std::make_unique<QSignalSpy>(&_services->backend(), &Backend::socket_connected);
    _window = std::make_unique<AppWindow>();
    _log.clear();
}

// Backend ends only with the app; here the shell's connection must be up before it goes.
void TestAppShell::cleanup() {
    QTRY_VERIFY(!_connected->isEmpty());
    _window.reset();
    _services.reset();
    _dir.reset();
    _device.dark_mode = false;
}

AppShell* TestAppShell::_new_shell() {
    return new AppShell([this](int tab) { return new ProbePage(AppShell::TABS[tab].label, &_log); });
}

void TestAppShell::_open() {
    _window->show_screen(_new_shell());
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QTRY_VERIFY(_shell()->current_tab() >= 0);
}

void TestAppShell::_push(const QString& name) {
    _shell()->push(new ProbePage(name, &_log));
}

// Until the account has loaded nothing is selected; then Home is, and Friends loads once in the
// background for its badge.
void TestAppShell::no_tab_page_shows_until_the_account_is_settled() {
    _window->show_screen(_new_shell());
    AppShell* shell = _shell();
    QCOMPARE(shell->current_tab(), -1);
    for (Page* page : shell->tab_pages()) {
        QVERIFY(!page->isVisibleTo(shell));
    }
    for (TabButton* button : shell->findChildren<TabButton*>()) {
        QVERIFY(!button->isChecked());
    }
    QVERIFY(_log.isEmpty());

    QTRY_COMPARE(shell->current_tab(), AppShell::TAB_HOME);
    QCOMPARE(_log, QStringList({"shown Start", "shown Freunde"}));
    QVERIFY(shell->tab_pages()[AppShell::TAB_HOME]->isVisibleTo(shell));
    QVERIFY(!shell->tab_pages()[AppShell::TAB_FRIENDS]->isVisibleTo(shell));
    QCOMPARE(shell->findChild<QLabel*>("HeaderTitle")->text(), QString("Start"));
}

void TestAppShell::back_inputs_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("pushed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("tab_after");
    QTest::addColumn<int>("pushed_after");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<bool>("quits");

    for (const auto& [key, name] : {std::pair{Qt::Key_Back, "back"}, std::pair{Qt::Key_Escape, "cancel"}}) {
        for (int tab = 0; tab < AppShell::TABS.size(); ++tab) {
            const QString where = AppShell::TABS[tab].label;
            const bool home = tab == AppShell::TAB_HOME;
            QTest::addRow("%s on %s, two pushed", name, qPrintable(where))
                << tab << 2 << int(key) << tab << 1 << true << false;
            QTest::addRow("%s on %s, one pushed", name, qPrintable(where))
                << tab << 1 << int(key) << tab << 0 << true << false;
            QTest::addRow("%s on %s, nothing pushed", name, qPrintable(where))
                << tab << 0 << int(key) << int(AppShell::TAB_HOME) << 0 << (!home || key == Qt::Key_Back)
                << (home && key == Qt::Key_Back);
        }
    }
}

void TestAppShell::back_inputs() {
    QFETCH(int, tab);
    QFETCH(int, pushed);
    QFETCH(int, key);
    _open();
    AppShell* shell = _shell();
    shell->show_tab(tab);
    for (int i = 0; i < pushed; ++i) {
        _push(QString("pushed %1").arg(i));
    }
    const QSignalSpy quits(shell, &AppShell::quit_requested);

    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(shell, &press);

    QTEST(shell->current_tab(), "tab_after");
    QTEST(int(shell->stack().size()), "pushed_after");
    QTEST(press.isAccepted(), "consumed");
    QTEST(!quits.isEmpty(), "quits");
}

void TestAppShell::tapping_the_selected_tab_reloads_it() {
    _open();
    TabButton* games = _shell()->findChildren<TabButton*>()[AppShell::TAB_GAMES];
    tap(games);
    tap(games);
    QCOMPARE(_shell()->current_tab(), AppShell::TAB_GAMES);
    QCOMPARE(_log.count("shown Spiele"), 2);
    QVERIFY(games->isChecked());
}

// Each page on the way gets on_shown while it is still there; all go at the end of the frame.
void TestAppShell::show_tab_from_deep_in_the_stack_uncovers_each_page() {
    _open();
    AppShell* shell = _shell();
    shell->show_tab(AppShell::TAB_FRIENDS);
    _push("A");
    _push("B");
    _push("C");
    const QList<QPointer<Page>> pushed(shell->stack().begin(), shell->stack().end());
    _log.clear();
    // The top page covers header, tab area and tab bar; the tab page stays the selected one beneath
    // it, hidden with them from screen readers.
    auto* overlay = shell->findChild<QWidget*>("Overlay");
    QTRY_COMPARE(overlay->geometry(), shell->findChild<QWidget*>("SafeArea")->rect());
    QTRY_COMPARE(pushed.last()->geometry(), overlay->rect());
    QVERIFY(!pushed.first()->isVisible());
    QVERIFY(!shell->tab_pages()[AppShell::TAB_FRIENDS]->isHidden());
    QVERIFY(!shell->tab_pages()[AppShell::TAB_FRIENDS]->isVisible());

    shell->show_tab(AppShell::TAB_HOME);

    QCOMPARE(_log, QStringList({"shown B", "shown A", "shown Freunde", "shown Start"}));
    QVERIFY(shell->stack().isEmpty());
    QVERIFY(!shell->findChild<QWidget*>("Overlay")->isVisible());
    for (const QPointer<Page>& page : pushed) {
        QVERIFY(page);
    }
    QTRY_VERIFY(std::none_of(pushed.begin(), pushed.end(), [](const QPointer<Page>& page) { return page; }));
}

void TestAppShell::badges_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");
    QTest::newRow("0 hides") << 0 << false << "0";
    QTest::newRow("9") << 9 << true << "9";
    QTest::newRow("10") << 10 << true << "9+";
    QTest::newRow("37") << 37 << true << "9+";
}

void TestAppShell::badges() {
    QFETCH(int, count);
    _open();
    AppShell* shell = _shell();
    emit shell->tab_pages()[AppShell::TAB_FRIENDS]->badge_changed(5);
    emit shell->tab_pages()[AppShell::TAB_FRIENDS]->badge_changed(count);

    const QList<QLabel*> badges =
        shell->findChildren<TabButton*>()[AppShell::TAB_FRIENDS]->findChildren<QLabel*>();
    QCOMPARE(badges.size(), 1);
    QTEST(badges[0]->isVisible(), "visible");
    QTEST(badges[0]->text(), "text");
    for (const int tab : {AppShell::TAB_HOME, AppShell::TAB_GAMES, AppShell::TAB_PROFILE}) {
        QVERIFY(!shell->findChildren<TabButton*>()[tab]->findChild<QLabel*>()->isVisible());
    }
}

// The animation's clock is moved by hand: 1 s into the first toast comes the second.
void TestAppShell::a_second_toast_replaces_the_first() {
    _open();
    AppShell* shell = _shell();
    auto* toast = shell->findChild<QWidget*>("Toast");
    auto* label = shell->findChild<QLabel*>("ToastLabel");
    shell->toast("Eins");
    QPointer<QSequentialAnimationGroup> first = shell->findChild<QSequentialAnimationGroup*>();
    QCOMPARE(first->totalDuration(), 3450);
    first->setCurrentTime(1000);
    QVERIFY(toast->isVisible());

    shell->toast("Zwei");

    QCOMPARE(label->text(), QString("Zwei"));
    QVERIFY(!first || first->state() == QAbstractAnimation::Stopped);
    QSequentialAnimationGroup* second = nullptr;
    for (auto* animation : shell->findChildren<QSequentialAnimationGroup*>()) {
        if (animation->state() == QAbstractAnimation::Running) {
            second = animation;
        }
    }
    QVERIFY(second);
    QCOMPARE(second->currentTime(), 0);
    second->setCurrentTime(3449);
    QVERIFY(toast->isVisible());
    second->setCurrentTime(3450);
    QVERIFY(!toast->isVisible());
}

// The shell's own connection from start-up comes first; later ones stand for reconnections.
void TestAppShell::only_later_connections_reload_the_top_page() {
    Backend& backend = _services->backend();
    _open();
    QTRY_COMPARE(_connected->count(), 1);
    QCOMPARE(_log, QStringList({"shown Start", "shown Freunde"}));
    _log.clear();

    emit backend.socket_connected();
    QCOMPARE(_log, QStringList({"shown Start"}));

    _push("A");
    _log.clear();
    emit backend.socket_connected();
    QCOMPARE(_log, QStringList({"shown A"}));
}

void TestAppShell::notifications_reach_hidden_and_covered_pages() {
    _open();
    _shell()->show_tab(AppShell::TAB_GAMES);
    _push("A");
    _push("B");
    _log.clear();

    emit _services->backend().notification_received({.code = 2});

    QCOMPARE(_log, QStringList({"notified Start 2", "notified Spiele 2", "notified Freunde 2",
                                "notified Profil 2", "notified A 2", "notified B 2"}));
}

// "Wie System" and the device's dark mode switched while the app was away, with a page pushed
// over the Profile tab: the new shell opens on Profile without it. The shell after it, as a later
// sign-in makes, starts on Home.
void TestAppShell::appearance_change_rebuilds_on_the_stored_tab() {
    _open();
    QPointer<AppShell> old_shell = _shell();
    old_shell->show_tab(AppShell::TAB_PROFILE);
    _push("Avatar");
    _device.dark_mode = true;
    emit _device.resumed();
    QVERIFY(old_shell);

    QTRY_VERIFY(!old_shell);
    AppShell* rebuilt = _shell();
    QVERIFY(rebuilt);
    QTRY_COMPARE(rebuilt->current_tab(), AppShell::TAB_PROFILE);
    QVERIFY(rebuilt->stack().isEmpty());

    _window->show_screen(_new_shell());
    QTRY_COMPARE(_shell()->current_tab(), AppShell::TAB_HOME);
}

// The connection outlives the rebuild, so the new shell never sees it come up; the next one is a
// reconnection all the same.
void TestAppShell::rebuilt_shell_reloads_on_the_next_connection() {
    _open();
    QTRY_COMPARE(_connected->count(), 1);
    QPointer<AppShell> old_shell = _shell();
    _device.dark_mode = true;
    emit _device.resumed();
    QTRY_VERIFY(!old_shell);
    QTRY_VERIFY(_shell()->current_tab() >= 0);
    _log.clear();

    emit _services->backend().socket_connected();
    QCOMPARE(_log, QStringList({"shown Start"}));
}

void TestAppShell::leaving_returns_to_the_start_screen_data() {
    QTest::addColumn<bool>("sign_out");
    QTest::newRow("sign-out") << true;
    QTest::newRow("session lost") << false;
}

// The screen is replaced at the end of the frame, pushed pages and all.
void TestAppShell::leaving_returns_to_the_start_screen() {
    QFETCH(bool, sign_out);
    _open();
    QTRY_COMPARE(_connected->count(), 1);
    _push("A");
    const QPointer<Page> pushed = _shell()->stack().last();
    if (sign_out) {
        QCoro::waitFor(_shell()->logout());
        QVERIFY(!_services->backend().session());
    } else {
        emit _services->backend().session_lost();
    }
    QVERIFY(_shell());

    QTRY_VERIFY(qobject_cast<StartScreen*>(_window->current_screen()));
    QTRY_VERIFY(!pushed);
}

QTEST_MAIN(TestAppShell)
#include "test_app_shell.moc"
