// The games tab in the real shell, signed in at a real tolvani-server.
#include <QLabel>
#include <QTest>

#include "kit_support.h"
#include "page_texts.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/game_tile.h"
#include "scenes/pages/games_page.h"
#include "scenes/pages/new_match_page.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "ui/palette.h"

using kit_support::picture;
using kit_support::tap;

// The wording of the player counts is checked on single tiles without an app. The tab itself is
// checked in one long test that signs in once, so its steps build on each other and their order
// matters.
class TestGamesPages : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void players_text_data();
    void players_text();
    void one_tile_per_game_and_a_tap_opens_its_new_match_page();

  private:
    ServerFixture _server;
};

void TestGamesPages::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestGamesPages::players_text_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("text");
    // The wording depends on whether one can play alone and whether the limits are equal: 1 and 1
    // need no number, 1 and 4 name only the upper limit, 2 and 4 give a range, and 2 and 2 shrink
    // to one number.
    QTest::newRow("alone only") << 1 << 1 << "allein";
    QTest::newRow("alone or with others") << 1 << 4 << "allein oder bis 4 Spieler";
    QTest::newRow("never alone") << 2 << 4 << "2–4 Spieler";
    QTest::newRow("a fixed number") << 2 << 2 << "2 Spieler";
}

void TestGamesPages::players_text() {
    QFETCH(int, min);
    QFETCH(int, max);
    // A tile without a parent or a window is enough, as its label has the text once it is built.
    const GameTile tile({.name = "Spiel", .min_players = min, .max_players = max});
    QTEST(tile.players_label()->text(), "text");
}

// The two tiles in their columns, its press look, the tap; and the screenshots of the tab.
void TestGamesPages::one_tile_per_game_and_a_tap_opens_its_new_match_page() {
    SignedInApp app(_server.config_path());
    app.shell()->show_tab(AppShell::TAB_GAMES);
    // The pages are indexed by the tab constants; the cast gives null if another page is at that
    // place.
    auto* games = qobject_cast<GamesPage*>(app.shell()->tab_pages()[AppShell::TAB_GAMES]);
    QVERIFY(games);
    QCOMPARE(app.shell()->findChild<QLabel*>("HeaderTitle")->text(), QString("Spiele"));
    // This tab has no button in the header, unlike the home tab.
    QVERIFY(app.shell()->findChild<QWidget*>("HeaderAction")->findChildren<QWidget*>().isEmpty());
    QCOMPARE(page_texts(games), QStringList({"Dice", "allein oder bis 4 Spieler", "Vier gewinnt", "2 Spieler",
                                             "Weitere Spiele sind in Arbeit."}));

    // The tiles are found in the order in which they were added, which puts dice first.
    const QList<GameTile*> tiles = games->findChildren<GameTile*>();
    QCOMPARE(tiles.size(), 2);
    GameTile* dice = tiles[0];
    // The sizes are right only after the layout has run, and all checks of places and colours
    // below rely on them. Twice the tile's width may then differ from its parent's by at most 32
    // pixels.
    QTRY_VERIFY(dice->height() >= GameTile::MIN_HEIGHT);
    // One of two equal columns.
    QVERIFY(qAbs(dice->width() * 2 - dice->parentWidget()->width()) <= 2 * 16);
    // In the tile's own coordinates, near its left edge at half height, so the same point serves
    // for both tiles.
    const QPoint edge(8, dice->height() / 2);
    QCOMPARE(picture(dice).pixelColor(edge), Palette::ORANGE);
    // The second game in the other column, in its own colour.
    QCOMPARE(tiles[1]->y(), dice->y());
    QVERIFY(tiles[1]->x() > dice->x());
    QCOMPARE(picture(tiles[1]).pixelColor(edge), Palette::PURPLE);
    // Sets only the look; without a click no page opens.
    dice->setDown(true);
    const QColor pressed = picture(dice).pixelColor(edge);
    // Each channel is multiplied by 0.88 and rounded: a value of 200 becomes 176.
    QCOMPARE(pressed, QColor(qRound(Palette::ORANGE.red() * 0.88), qRound(Palette::ORANGE.green() * 0.88),
                             qRound(Palette::ORANGE.blue() * 0.88)));
    // Released again so that the screenshot shows the tile at rest.
    dice->setDown(false);
    app.save_screenshot(SCREENSHOT_DIR, "games_light.png");

    tap(dice);
    QCOMPARE(app.shell()->stack().size(), 1);
    auto* opened = qobject_cast<NewMatchPage*>(app.shell()->stack()[0]);
    QVERIFY(opened);
    QCOMPARE(opened->game_id, QString("dice"));
    // Opened from a tile, the page starts with nobody chosen.
    QVERIFY(opened->preselected.isEmpty());
    app.shell()->pop();
    tap(tiles[1]);
    QTRY_COMPARE(app.shell()->stack().size(), 1);
    QCOMPARE(qobject_cast<NewMatchPage*>(app.shell()->stack()[0])->game_id, QString("connect_four"));

    app.set_dark(true);
    // The shell is asked for again because the change of appearance builds a new one, and the tab
    // is chosen again for the same reason.
    app.shell()->show_tab(AppShell::TAB_GAMES);
    // Lets the new widgets handle their waiting events before the picture is taken.
    QCoreApplication::processEvents();
    app.save_screenshot(SCREENSHOT_DIR, "games_dark.png");
}

QTEST_MAIN(TestGamesPages)
#include "test_games_page.moc"
