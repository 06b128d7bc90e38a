// The fixed colours that tables in other files copy, in a program that initialises those files
// before the palette's own (the source files are linked in that order, not from the library).
#include <QTest>

#include "ui/avatars.h"
#include "ui/games_catalog.h"
#include "ui/palette.h"

class TestFixedColours : public QObject {
    Q_OBJECT

  private slots:
    void tables_hold_the_fixed_colours();
};

void TestFixedColours::tables_hold_the_fixed_colours() {
    QCOMPARE(GamesCatalog::get_game("dice").color, QColor(0xef9f27));
    const QList<QColor> expected = {QColor(0xef9f27), QColor(0x1d9e75), QColor(0xd85a30), QColor(0x7f77dd)};
    QCOMPARE(Avatars::COLORS.mid(0, 4), expected);
    QCOMPARE(Palette::ACCENTS, expected);
}

QTEST_GUILESS_MAIN(TestFixedColours)
#include "test_fixed_colours.moc"
