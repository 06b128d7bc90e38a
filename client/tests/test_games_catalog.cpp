// The games catalogue and its entry for games it does not know.
#include <QTest>

#include "ui/games_catalog.h"
#include "ui/palette.h"

// The expected values are literals, so a change to the table has to be repeated here. Only the
// colours depend on the state of Palette, which the whole process shares.
class TestGamesCatalog : public QObject {
    Q_OBJECT

  private slots:
    // Runs after each test and each data row, also after a failed one, so a switch to dark never
    // reaches the next test.
    void cleanup() { Palette::apply(false); }
    void ids_follow_the_table();
    void table_entries_data();
    void table_entries();
    void unknown_ids_get_the_fallback_data();
    void unknown_ids_get_the_fallback();
    void fallback_colour_follows_the_appearance();
    void game_icons_are_images();
};

void TestGamesCatalog::ids_follow_the_table() {
    // The order counts too: comparing lists fails if the same ids come in another order.
    QCOMPARE(GamesCatalog::ids(), QStringList({"dice", "connect_four"}));
}

void TestGamesCatalog::table_entries_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tagline");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("min_players");
    QTest::addColumn<int>("max_players");
    QTest::addColumn<QString>("scene");
    QTest::newRow("dice") << "dice"
                          << "Dice"
                          << "Fünf Würfel, drei Würfe, dreizehn Runden." << QColor(Palette::ORANGE)
                          << ":/assets/images/dice-5.svg" << 1 << 4 << GamesCatalog::DICE_SCENE;
    // Equal limits stand for a fixed number of players, here exactly two.
    QTest::newRow("connect four") << "connect_four"
                                  << "Vier gewinnt"
                                  << "Vier in einer Reihe gewinnt." << QColor(Palette::PURPLE)
                                  << ":/assets/images/connect-four.svg" << 2 << 2
                                  << GamesCatalog::CONNECT_FOUR_SCENE;
}

// A game's colour is the same in both appearances.
void TestGamesCatalog::table_entries() {
    QFETCH(QString, id);
    const GameInfo game = GamesCatalog::get_game(id);
    QTEST(game.name, "name");
    QTEST(game.tagline, "tagline");
    QTEST(game.color, "color");
    QTEST(game.icon, "icon");
    QTEST(game.min_players, "min_players");
    QTEST(game.max_players, "max_players");
    QTEST(game.scene, "scene");
    // The entry is fetched again after the switch, because the copy in game keeps the colour it
    // got in the light appearance.
    Palette::apply(true);
    QTEST(GamesCatalog::get_game(id).color, "color");
}

void TestGamesCatalog::unknown_ids_get_the_fallback_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    // The name is made from the id: it is split into words, and each word gets a capital first
    // letter and small letters after it.
    QTest::newRow("underscores") << "word_guess"
                                 << "Word Guess";
    // A capital after a small letter starts a new word: "miniGolf" gives "mini" and "Golf".
    QTest::newRow("camel case") << "miniGolf"
                                << "Mini Golf";
    QTest::newRow("one word") << "chess"
                              << "Chess";
    // Capitals in a row do not split, so this stays one word instead of five letters.
    QTest::newRow("shouting") << "CHESS"
                              << "Chess";
    // Empty parts are dropped: neither the doubled underscore nor the one at the end leaves an
    // extra space.
    QTest::newRow("doubled underscore") << "word__guess_"
                                        << "Word Guess";
    // Ids are compared with their case. "Dice" gets the same name as the known game, but the
    // fallback's icon, a single player and no scene.
    QTest::newRow("other case of a known id") << "Dice"
                                              << "Dice";
    // An empty id is allowed and gives an empty name.
    QTest::newRow("empty") << ""
                           << "";
}

void TestGamesCatalog::unknown_ids_get_the_fallback() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    const GameInfo game = GamesCatalog::get_game(id);
    QCOMPARE(game.name, name);
    QCOMPARE(game.tagline, QString());
    QCOMPARE(game.icon, ":/assets/images/dice-1.svg");
    QCOMPARE(game.min_players, 1);
    QCOMPARE(game.max_players, 1);
    // The fallback has no scene, unlike both games in the table.
    QCOMPARE(game.scene, QString());
}

void TestGamesCatalog::fallback_colour_follows_the_appearance() {
    // The fallback takes its colour from the current palette at each call, while the games in the
    // table keep fixed colours.
    QCOMPARE(GamesCatalog::get_game("word_guess").color, Palette::LIGHT.value("MUTED"));
    Palette::apply(true);
    QCOMPARE(GamesCatalog::get_game("word_guess").color, Palette::DARK.value("MUTED"));
}

void TestGamesCatalog::game_icons_are_images() {
    // The extra id brings in the fallback's icon, which no game in the table uses.
    for (const QString& id : GamesCatalog::ids() + QStringList{"unknown"}) {
        // The image is null if the resource is missing or cannot be decoded; for SVG files that
        // includes Qt's SVG image plugin not being there. The id is the message, so a failure
        // tells which game it was.
        QVERIFY2(!QImage(GamesCatalog::get_game(id).icon).isNull(), qPrintable(id));
    }
}

QTEST_MAIN(TestGamesCatalog)
#include "test_games_catalog.moc"
