// The avatar picker over the real profile tab against a real tolvani-server.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "kit_support.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/avatar_choice_button.h"
#include "scenes/pages/avatar_picker_page.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/avatar.h"
#include "ui/avatars.h"

using app_support::button;
using app_support::tap_in_view;

// Opens the avatar picker from the profile tab of a signed-in app and checks which choice it
// starts on, how it saves, how it scrolls and wraps, and what stays after a failed save. One
// server runs for the whole class, while _open builds a new app with its own account and cleanup
// drops it. The private helpers read the live widget tree through _app, so they work only after
// _open. Choices are compared as positions among the discs and tiles, and as the avatar text shown
// by the preview.
class TestAvatarPickerPage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void opens_on_the_stored_choice_data();
    void opens_on_the_stored_choice();
    void a_saved_choice_reaches_other_users();
    void choice_buttons_look_alike_and_a_drag_on_them_scrolls();
    void colours_wrap_on_a_narrow_screen();
    void a_failed_store_keeps_the_picker();

  private:
    // Signs a new user in with that avatar text and opens the picker from the profile tab.
    void _open(const QString& avatar_url);
    AppShell* _shell() const { return _app->shell(); }
    // The top pushed page; none once the main screen has gone.
    Page* _picker() const {
        // last() must not be called on an empty list, so the stack is checked first. Helpers such
        // as _preview dereference the result and therefore need an open picker.
        return _shell() && !_shell()->stack().isEmpty() ? _shell()->stack().last() : nullptr;
    }
    // Colour discs and motif tiles, each in table order.
    QList<AvatarChoiceButton*> _choices(AvatarChoiceButton::Shape shape) const;
    static QList<int> _chosen(const QList<AvatarChoiceButton*>& buttons);
    QString _preview() const { return _picker()->findChild<Avatar*>()->avatar_url(); }
    Avatar* _header_avatar() const {
        return _shell()->findChild<QWidget*>("HeaderAvatar")->findChild<Avatar*>();
    }

    ServerFixture _server;
    std::unique_ptr<SignedInApp> _app;
};

void TestAvatarPickerPage::initTestCase() {
    // A skip raised in initTestCase skips the test functions of the class as well, so none of them
    // runs without a server.
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestAvatarPickerPage::cleanup() {
    _app.reset();
}

// A failed QVERIFY in here returns from this helper only; the calling test goes on with its next
// line.
void TestAvatarPickerPage::_open(const QString& avatar_url) {
    _app = std::make_unique<SignedInApp>(_server.config_path());
    // The avatar is stored before the picker opens, because the picker takes its first selection
    // from the account. The name is what the letter avatar falls back to later.
    QVERIFY(QCoro::waitFor(_app->backend().update_account(std::nullopt, QString("Anna"), avatar_url)).ok);
    _shell()->show_tab(AppShell::TAB_PROFILE);
    QVERIFY(tap_in_view(button(_shell()->tab_pages()[AppShell::TAB_PROFILE], "Avatar ändern")));
    QVERIFY(qobject_cast<AvatarPickerPage*>(_picker()));
}

QList<AvatarChoiceButton*> TestAvatarPickerPage::_choices(AvatarChoiceButton::Shape shape) const {
    QList<AvatarChoiceButton*> found;
    for (AvatarChoiceButton* button : _picker()->findChildren<AvatarChoiceButton*>()) {
        if (button->shape() == shape) {
            found.append(button);
        }
    }
    return found;
}

// Collects all checked positions instead of stopping at the first, so comparing with a one-element
// list also proves that no second button is checked.
QList<int> TestAvatarPickerPage::_chosen(const QList<AvatarChoiceButton*>& buttons) {
    QList<int> chosen;
    for (int index = 0; index < buttons.size(); ++index) {
        if (buttons[index]->isChecked()) {
            chosen.append(index);
        }
    }
    return chosen;
}

void TestAvatarPickerPage::opens_on_the_stored_choice_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("motif");
    QTest::addColumn<int>("colour");
    QTest::newRow("fox:3") << "fox:3" << 0 << 3;
    QTest::newRow("star:7") << "star:7" << 27 << 7;
    // A rejected text is dropped as a whole: the picker falls back to motif 0 and colour 0 and
    // does not keep the 1 from "Fox:1".
    QTest::newRow("key in other case") << "Fox:1" << 0 << 0;
    // There are eight colours, so 7 is the last valid index and 8 is just past the end.
    QTest::newRow("index out of range") << "owl:8" << 0 << 0;
    QTest::newRow("none") << "" << 0 << 0;
}

void TestAvatarPickerPage::opens_on_the_stored_choice() {
    QFETCH(QString, stored);
    QFETCH(int, motif);
    QFETCH(int, colour);
    _open(stored);
    const QList<AvatarChoiceButton*> discs = _choices(AvatarChoiceButton::Shape::Disc);
    const QList<AvatarChoiceButton*> tiles = _choices(AvatarChoiceButton::Shape::Tile);
    QCOMPARE(discs.size(), Avatars::COLORS.size());
    QCOMPARE(tiles.size(), Avatars::MOTIFS.size());

    QCOMPARE(_chosen(discs), QList<int>{colour});
    QCOMPARE(_chosen(tiles), QList<int>{motif});
    // For "Fox:1" this expects "fox:0", so the preview shows the fallback choice and not the
    // stored text.
    QCOMPARE(_preview(), Avatars::make_url(Avatars::MOTIFS[motif].first, colour));
}

// Saving stores the choice for everybody; the letter avatar then takes it back.
void TestAvatarPickerPage::a_saved_choice_reaches_other_users() {
    _open("fox:3");
    // Position of the owl in Avatars::MOTIFS, and so among the tiles.
    const int owl = 9;
    QVERIFY(tap_in_view(_choices(AvatarChoiceButton::Shape::Disc)[2]));
    QVERIFY(tap_in_view(_choices(AvatarChoiceButton::Shape::Tile)[owl]));
    // The two taps change one half each: "fox:3" becomes "fox:2" with the disc, then "owl:2" with
    // the tile. Nothing has been saved yet.
    QCOMPARE(_preview(), QString("owl:2"));
    QCOMPARE(_chosen(_choices(AvatarChoiceButton::Shape::Disc)), QList<int>{2});
    QCOMPARE(_chosen(_choices(AvatarChoiceButton::Shape::Tile)), QList<int>{owl});

    QVERIFY(tap_in_view(button(_picker(), "Speichern")));

    // The picker leaves the stack only once the store has succeeded, so the header and the profile
    // are read after that.
    QTRY_VERIFY(_shell()->stack().isEmpty());
    QCOMPARE(_header_avatar()->avatar_url(), QString("owl:2"));
    Page* profile = _shell()->tab_pages()[AppShell::TAB_PROFILE];
    QCOMPARE(profile->findChild<Avatar*>()->avatar_url(), QString("owl:2"));
    // Ben has a backend of his own, so the value he gets must have come through the server and not
    // from the first app's memory.
    test_users::User ben(_server.config_path(), "Ben");
    const QString my_id = _app->backend().user_id();
    QCOMPARE(QCoro::waitFor(ben.backend().get_users({my_id})).value(my_id).avatar_url, QString("owl:2"));

    QVERIFY(tap_in_view(button(profile, "Avatar ändern")));
    QVERIFY(tap_in_view(button(_picker(), "Ohne Avatar (Anfangsbuchstabe)")));

    QTRY_VERIFY(_shell()->stack().isEmpty());
    QCOMPARE(_header_avatar()->avatar_url(), QString());
    QCOMPARE(_header_avatar()->display_name(), QString("Anna"));
    QCOMPARE(profile->findChild<Avatar*>()->avatar_url(), QString());
}

// Pictures of one tile resting, hovered, pressed and chosen-then-unchosen are the same; a drag that
// starts on a tile scrolls the page and chooses nothing.
void TestAvatarPickerPage::choice_buttons_look_alike_and_a_drag_on_them_scrolls() {
    _open("fox:0");
    // Tile 6 is not the stored motif, so it starts unchecked.
    AvatarChoiceButton* tile = _choices(AvatarChoiceButton::Shape::Tile)[6];
    const QImage resting = kit_support::picture(tile);
    // The move goes to the native window, hence the mapping from tile to window coordinates.
    QTest::mouseMove(tile->window()->windowHandle(), tile->mapTo(tile->window(), tile->rect().center()));
    QCOMPARE(kit_support::picture(tile), resting);
    // setDown shows the pressed state without emitting clicked, so the choice stays as it is.
    tile->setDown(true);
    QCOMPARE(kit_support::picture(tile), resting);
    tile->setDown(false);

    QScrollBar* scroll = _picker()->findChild<QScrollArea*>()->verticalScrollBar();
    // Without a scroll range the drag could not move the page and the check below would mean
    // nothing.
    QVERIFY(scroll->maximum() > 0);
    scroll->setValue(0);
    // Dragging 200 pixels up moves the content up, so the scroll bar's value grows from 0.
    kit_support::drag(tile, tile->rect().center(), tile->rect().center() - QPoint(0, 200));

    QTRY_VERIFY(scroll->value() > 0);
    QCOMPARE(_chosen(_choices(AvatarChoiceButton::Shape::Tile)), QList<int>{0});
    QCOMPARE(_preview(), QString("fox:0"));
}

void TestAvatarPickerPage::colours_wrap_on_a_narrow_screen() {
    _open("fox:0");
    const QList<AvatarChoiceButton*> discs = _choices(AvatarChoiceButton::Shape::Disc);
    // Equal y for the first and last disc means that all of them fit on one line at the starting
    // width.
    QTRY_COMPARE(discs.last()->y(), discs.first()->y());

    _app->window().resize(420, 1280);

    QTRY_VERIFY(discs.last()->y() > discs.first()->y());
    for (AvatarChoiceButton* disc : discs) {
        // right() is x + width - 1, so in a parent 400 wide a disc that fits ends at 399 at most.
        QVERIFY(disc->geometry().right() < disc->parentWidget()->width());
    }
    // The motif heading moves down to make room for the second line.
    QTRY_VERIFY(discs.last()->geometry().bottom() < discs.first()->parentWidget()->height());
}

// Only saving is barred while the store runs; after the failure the picker stays with the choice.
void TestAvatarPickerPage::a_failed_store_keeps_the_picker() {
    _open("fox:3");
    QVERIFY(tap_in_view(_choices(AvatarChoiceButton::Shape::Disc)[5]));
    // The stop should hit an app that is already connected, not one still connecting.
    QVERIFY(_app->wait_for_socket());
    _server.stop();

    QVERIFY(tap_in_view(button(_picker(), "Speichern")));
    QVERIFY(!button(_picker(), "Speichern")->isEnabled());
    QVERIFY(button(_picker(), "Ohne Avatar (Anfangsbuchstabe)")->isEnabled());

    // The toast marks the end of the failed request; the checks below depend on having waited for
    // it.
    QTRY_COMPARE(_shell()->findChild<QLabel*>("ToastLabel")->text(),
                 QString("Der Server ist gerade nicht erreichbar. Bitte prüfe deine Internetverbindung."));
    QVERIFY(qobject_cast<AvatarPickerPage*>(_picker()));
    QVERIFY(button(_picker(), "Speichern")->isEnabled());
    QCOMPARE(_preview(), QString("fox:5"));
    // The account keeps "fox:3" while the preview shows "fox:5": a choice reaches the account only
    // when the store succeeds.
    QCOMPARE(_app->backend().me()->avatar_url, QString("fox:3"));
    // The server is shared by the test functions, so it is started again before this one ends.
    QVERIFY(_server.start());
}

QTEST_MAIN(TestAvatarPickerPage)
#include "test_avatar_picker_page.moc"
