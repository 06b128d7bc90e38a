// Every page on a window far wider than a phone: its content keeps the page's maximum width,
// centred, while its bars and backgrounds span the window.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "page_texts.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/add_friend_page.h"
#include "scenes/pages/avatar_picker_page.h"
#include "scenes/pages/delete_account_page.h"
#include "scenes/pages/new_match_page.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"

namespace {

// A data-driven test opens tab pages and pushed pages in a signed-in shell on a wide window and
// looks for labels, buttons and line edits outside the centred content band. The data function
// gives every row a function that opens a page and a text that tells when it has loaded. The test
// function signs in a new user with a friend and a match, runs that function, waits for the text
// and for the layouts, and then measures. The server is started once, before the first row, and
// shared by the rows.
constexpr int WIDE = 1400;

// What the user reads or taps, outside any band of the given width centred in the page.
QStringList outside_band(const QWidget* page, int band) {
    // For example, a page 1400 wide and a band of 600 give left 400 and right 1000. The right
    // value is the first column past the band.
    const int left = (page->width() - band) / 2;
    const int right = left + band;
    QStringList outside;
    for (QWidget* part : page->findChildren<QWidget*>()) {
        // Plain containers don't count, because bars and backgrounds are meant to span the window.
        // The casts also match subclasses, so custom buttons and labels are measured too.
        const bool content = qobject_cast<QAbstractButton*>(part) || qobject_cast<QLabel*>(part) ||
                             qobject_cast<QLineEdit*>(part);
        // isVisibleTo leaves out parts that are hidden themselves or sit in a hidden container
        // inside the page, whose positions may mean nothing.
        if (!content || !part->isVisibleTo(page) || part->width() == 0) {
            continue;
        }
        // A part's own position is relative to its direct parent, so it is mapped to the page
        // before it is compared. QRect::right() is left + width - 1: in a band from 400 to 1000, a
        // part at 400 that is 600 wide ends at 999 and passes, while one pixel more gives 1000 and
        // is reported.
        const QRect place(part->mapTo(page, QPoint(0, 0)), part->size());
        if (place.left() < left || place.right() >= right) {
            outside.append(QString("%1 '%2' at %3..%4")
                               .arg(part->metaObject()->className(), part->accessibleName())
                               .arg(place.left())
                               .arg(place.right()));
        }
    }
    return outside;
}

}  // namespace

class TestPageWidth : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void content_keeps_the_maximum_width_data();
    void content_keeps_the_maximum_width();

  private:
    ServerFixture _server;
};

void TestPageWidth::initTestCase() {
    // A skip in initTestCase skips the whole class, so a build without the server does not count
    // as failed.
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestPageWidth::content_keeps_the_maximum_width_data() {
    // Opens the page in the shell, with a friend and a solo match at hand, and gives it.
    using Open = std::function<Page*(AppShell*, const UserRecord&, const QString&)>;
    // Part of a text that the page shows once it has loaded.
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<Open>("open");
    // Read with the same index as AppShell::TABS, so the order must match, and a new tab needs its
    // text at the same place here.
    const QStringList tab_texts = {"Dice · allein", "Dice", "Anna", "Speichern"};
    for (int tab = 0; tab < AppShell::TABS.size(); ++tab) {
        // The tab number is captured by value because the function runs in the test, long after
        // this loop has ended.
        QTest::newRow(qPrintable(AppShell::TABS[tab].label))
            << tab_texts[tab] << Open([tab](AppShell* shell, const UserRecord&, const QString&) {
                   shell->show_tab(tab);
                   return shell->tab_pages()[tab];
               });
    }
    // Turns an action that pushes a page into an Open: it runs the action and gives the topmost
    // page of the stack. The action must have pushed by the time it returns, or the wrong page is
    // measured.
    const auto pushed = [](std::function<void(AppShell*, const UserRecord&, const QString&)> push) {
        return Open([push](AppShell* shell, const UserRecord& friend_user, const QString& match_id) {
            push(shell, friend_user, match_id);
            return shell->stack().last();
        });
    };
    QTest::newRow("friend") << "Herausfordern"
                            << pushed([](AppShell* shell, const UserRecord& anna, const QString&) {
                                   shell->open_friend(anna);
                               });
    QTest::newRow("chat") << "Anna" << pushed([](AppShell* shell, const UserRecord& anna, const QString&) {
        shell->open_chat(anna);
    });
    QTest::newRow("dice match") << "Würfeln"
                                << pushed([](AppShell* shell, const UserRecord&, const QString& match_id) {
                                       shell->open_match(match_id, "dice");
                                   });
    QTest::newRow("move history") << "Noch keine Züge"
                                  << pushed([](AppShell* shell, const UserRecord&, const QString& match_id) {
                                         shell->open_history(match_id, "dice");
                                     });
    QTest::newRow("new match") << "Anna" << pushed([](AppShell* shell, const UserRecord&, const QString&) {
        auto* page = new NewMatchPage;
        // Set before the push, so that the page already has its game when the shell takes it.
        page->game_id = "dice";
        shell->push(page);
    });
    QTest::newRow("add friend") << "Anfrage senden"
                                << pushed([](AppShell* shell, const UserRecord&, const QString&) {
                                       shell->push(new AddFriendPage);
                                   });
    QTest::newRow("avatar picker") << "Speichern"
                                   << pushed([](AppShell* shell, const UserRecord&, const QString&) {
                                          shell->push(new AvatarPickerPage);
                                      });
    QTest::newRow("delete account") << "Konto"
                                    << pushed([](AppShell* shell, const UserRecord&, const QString&) {
                                           shell->push(new DeleteAccountPage);
                                       });
}

void TestPageWidth::content_keeps_the_maximum_width() {
    // The type is written out because the alias Open is local to the data function. It must stay
    // the same type as the column's, or the fetch fails.
    QFETCH(std::function<Page*(AppShell*, const UserRecord&, const QString&)>, open);
    QFETCH(QString, loaded);
    SignedInApp app(_server.config_path());
    test_users::User anna(_server.config_path(), "Anna");
    test_users::befriend(app.backend(), anna.backend());
    const QString match_id = test_users::create_match(app.backend(), {});
    // Resized before the page opens, so that the page is built at the wide size.
    app.window().resize(WIDE, 1380);
    Page* page = open(app.shell(), *anna.backend().me(), match_id);
    // Loaded content comes in later frames than the page's own parts.
    QTRY_VERIFY2(page_texts(page).join("\n").contains(loaded), qPrintable(page_texts(page).join(" / ")));
    app_support::settle_layouts();
    // Guards the measurement: if the page itself were as narrow as the band, the band would cover
    // it whole and nothing could lie outside.
    QTRY_COMPARE(page->width(), WIDE);

    QVERIFY2(outside_band(page, Page::MAX_CONTENT_WIDTH).isEmpty(),
             qPrintable(outside_band(page, Page::MAX_CONTENT_WIDTH).join("\n")));
    // Reached after a passed check, so a row that fails leaves no new picture. The row's name goes
    // into the file name and keeps the pictures apart.
    QVERIFY(app.save_screenshot(SCREENSHOT_DIR, QString("wide_%1.png").arg(QTest::currentDataTag())));
}

QTEST_MAIN(TestPageWidth)
#include "test_page_width.moc"
