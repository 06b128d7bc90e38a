// The games catalogue and its entry for games it does not know.
#include <QTest>

#include "ui/games_catalog.h"
#include "ui/palette.h"

class TestGamesCatalog : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { Palette::apply(false); }
    void dice_is_the_one_game();
    void unknown_ids_get_the_fallback_data();
    void unknown_ids_get_the_fallback();
    void fallback_colour_follows_the_appearance();
    void game_icons_are_images();
};

void TestGamesCatalog::dice_is_the_one_game() {
    QCOMPARE(GamesCatalog::ids(), QStringList{"dice"});
    const GameInfo dice = GamesCatalog::get_game("dice");
    QCOMPARE(dice.name, "Dice");
    QCOMPARE(dice.tagline, "Fünf Würfel, drei Würfe, dreizehn Runden.");
    QCOMPARE(dice.color, Palette::ORANGE);
    QCOMPARE(dice.icon, ":/assets/images/dice-5.svg");
    QCOMPARE(dice.min_players, 1);
    QCOMPARE(dice.max_players, 4);
    QCOMPARE(dice.scene, GamesCatalog::DICE_SCENE);
    Palette::apply(true);
    QCOMPARE(GamesCatalog::get_game("dice").color, Palette::ORANGE);
}

void TestGamesCatalog::unknown_ids_get_the_fallback_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("underscores") << "word_guess"
                                 << "Word Guess";
    QTest::newRow("camel case") << "miniGolf"
                                << "Mini Golf";
    QTest::newRow("one word") << "chess"
                              << "Chess";
    QTest::newRow("shouting") << "CHESS"
                              << "Chess";
    QTest::newRow("doubled underscore") << "word__guess_"
                                        << "Word Guess";
    QTest::newRow("other case of a known id") << "Dice"
                                              << "Dice";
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
    QCOMPARE(game.scene, QString());
}

void TestGamesCatalog::fallback_colour_follows_the_appearance() {
    QCOMPARE(GamesCatalog::get_game("word_guess").color, Palette::LIGHT.value("MUTED"));
    Palette::apply(true);
    QCOMPARE(GamesCatalog::get_game("word_guess").color, Palette::DARK.value("MUTED"));
}

void TestGamesCatalog::game_icons_are_images() {
    for (const QString& id : GamesCatalog::ids() + QStringList{"unknown"}) {
        QVERIFY2(!QImage(GamesCatalog::get_game(id).icon).isNull(), qPrintable(id));
    }
}

QTEST_MAIN(TestGamesCatalog)
#include "test_games_catalog.moc"
