// The dice page in the real shell at the window sizes of small phones to wide desktops, and on a
// phone screen at whatever scale the app runs: it fits the width, keeps the sheet in place through a
// turn, and lets every row be reached.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "kit_support.h"
#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/dice_sheet.h"
#include "scenes/games/dice/dice_tray.h"
#include "scenes/games/dice/die_button.h"
#include "scenes/games/dice/sheet_row.h"
#include "scenes/main/app_shell.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/elided_button.h"

using kit_support::tap;

namespace {

constexpr int WAIT_MS = 10000;
// A phone's screen in pixels; the window takes it whole, in layout units at the app's scale.
const QSize PHONE_SCREEN(720, 1280);

// Visible widgets that reach past the window's sides.
QStringList wider_than(QWidget* window) {
    QStringList found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        const QRect place(widget->mapTo(window, QPoint()), widget->size());
        if (place.left() < 0 || place.right() >= window->width()) {
            found << QString("%1 %2 at %3..%4")
                         .arg(widget->metaObject()->className(), widget->objectName())
                         .arg(place.left())
                         .arg(place.right());
        }
    }
    return found;
}

bool horizontal_bar_shows(QWidget* window) {
    const QList<QScrollBar*> bars = window->findChildren<QScrollBar*>();
    return std::any_of(bars.begin(), bars.end(), [](QScrollBar* bar) {
        return bar->orientation() == Qt::Horizontal && bar->isVisible();
    });
}

QRect in_viewport(QScrollArea* area, QWidget* widget) {
    return {widget->mapTo(area->viewport(), QPoint()), widget->size()};
}

}  // namespace

class TestDicePageSizes : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void fits_the_width_data();
    void fits_the_width();
    void the_sheet_stays_in_place_through_a_turn();
    void every_row_reachable_on_a_phone_screen();
    void screenshots_data();
    void screenshots();

  private:
    // A new match with Anna, one round played through the API: the user's turn, Anna's last score
    // on the page.
    QString _match_at_my_turn();
    DiceGamePage* _open(const QString& match_id);
    void _resize(const QSize& size);
    static QSize _phone_window();

    ServerFixture _server;
    std::unique_ptr<SignedInApp> _app;
    std::unique_ptr<test_users::User> _anna;
};

void TestDicePageSizes::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
    _app = std::make_unique<SignedInApp>(_server.config_path());
    QVERIFY(_app->wait_for_socket());
    _anna = std::make_unique<test_users::User>(_server.config_path(), "Anna");
    test_users::befriend(_app->backend(), _anna->backend());
}

void TestDicePageSizes::cleanup() {
    _app->shell()->show_tab(AppShell::TAB_HOME);
    _resize(PHONE_SCREEN);
}

QString TestDicePageSizes::_match_at_my_turn() {
    const QString match_id = test_users::create_match(_app->backend(), {_anna->id()});
    test_users::play_turn(_app->backend(), match_id);
    test_users::play_turn(_anna->backend(), match_id);
    return match_id;
}

DiceGamePage* TestDicePageSizes::_open(const QString& match_id) {
    _app->shell()->open_match(match_id, "dice");
    auto* page = qobject_cast<DiceGamePage*>(_app->shell()->stack().last());
    QSignalSpy rendered(page, &DiceGamePage::rendered);
    if (!rendered.wait(WAIT_MS)) {
        qFatal("the dice page did not render");
    }
    app_support::settle_layouts();
    return page;
}

void TestDicePageSizes::_resize(const QSize& size) {
    _app->window().resize(size);
    app_support::settle_layouts();
}

QSize TestDicePageSizes::_phone_window() {
    return PHONE_SCREEN / qApp->devicePixelRatio();
}

void TestDicePageSizes::fits_the_width_data() {
    QTest::addColumn<QSize>("window");
    // The fewest sheet rows (a sheet line holds two) in full view above the tray, the page at its
    // top: a short window shrinks the tray's buttons and gaps to make room.
    QTest::addColumn<int>("rows_in_view");
    QTest::newRow("360") << QSize(360, 640) << 2;
    QTest::newRow("540") << QSize(540, 960) << 12;
    QTest::newRow("720") << QSize(720, 1280) << 16;
    QTest::newRow("1400") << QSize(1400, 1380) << 16;
}

// Rolled, so that the score button shows beside the roll button; the dice, rows and buttons stay big
// enough for a finger, and the sheet shows rows above the tray.
void TestDicePageSizes::fits_the_width() {
    QFETCH(QSize, window);
    QFETCH(int, rows_in_view);
    DiceGamePage* page = _open(_match_at_my_turn());
    auto* tray = page->findChild<DiceTray*>();
    tap(tray->roll_button());
    QTRY_VERIFY_WITH_TIMEOUT(tray->score_button()->isVisible() && tray->roll_button()->isEnabled(), WAIT_MS);
    _resize(window);

    QCOMPARE(wider_than(&_app->window()), QStringList());
    QVERIFY(!horizontal_bar_shows(&_app->window()));
    for (DieButton* die : tray->dice()) {
        QVERIFY2(die->size() >= DiceTray::MIN_DIE_SIZE, qPrintable(QString::number(die->size())));
    }
    for (SheetRow* row : page->findChild<DiceSheet*>()->rows()) {
        if (row->selectable()) {
            QVERIFY(row->height() >= DiceSheet::MIN_ROW_HEIGHT);
        }
    }
    QVERIFY(tray->score_button()->width() >= DiceSheet::MIN_ROW_HEIGHT);
    QVERIFY(tray->roll_button()->height() >= ElidedButton::MIN_HEIGHT);

    auto* area = page->findChild<QScrollArea*>();
    const QList<SheetRow*> rows = page->findChild<DiceSheet*>()->rows();
    const auto shown = std::count_if(rows.begin(), rows.end(), [area](SheetRow* row) {
        return row->isVisible() && area->viewport()->rect().contains(in_viewport(area, row));
    });
    QVERIFY2(shown >= rows_in_view, qPrintable(QString::number(shown)));
}

// Anna's sentence shows at the start of the turn, goes with the roll and the user's comes with the
// score: the sheet neither moves nor changes its height, and its sums stay above the tray.
void TestDicePageSizes::the_sheet_stays_in_place_through_a_turn() {
    _resize(_phone_window());
    DiceGamePage* page = _open(_match_at_my_turn());
    auto* sheet = page->findChild<DiceSheet*>();
    auto* area = page->findChild<QScrollArea*>();
    auto* tray = page->findChild<DiceTray*>();
    const QRect before = in_viewport(area, sheet);
    const auto sums_shown = [&] {
        return area->viewport()->rect().contains(in_viewport(area, sheet->findChild<SheetRow*>("Oben")));
    };
    if (_phone_window() == PHONE_SCREEN) {
        QVERIFY(sums_shown());
    }

    QSignalSpy rendered(page, &DiceGamePage::rendered);
    tap(tray->roll_button());
    QTRY_VERIFY_WITH_TIMEOUT(rendered.count() >= 2 && tray->score_button()->isVisible(), WAIT_MS);
    app_support::settle_layouts();
    QCOMPARE(in_viewport(area, sheet), before);

    SheetRow* row = sheet->rows().first();
    for (SheetRow* candidate : sheet->rows()) {
        if (candidate->selectable()) {
            row = candidate;
            break;
        }
    }
    area->ensureWidgetVisible(row);
    app_support::settle_layouts();
    const QRect scrolled = in_viewport(area, sheet);
    tap(row);
    rendered.clear();
    tap(sheet->row(row->key()));
    QTRY_VERIFY_WITH_TIMEOUT(rendered.count() >= 2 && tray->status_line()->isVisible(), WAIT_MS);
    app_support::settle_layouts();
    QCOMPARE(in_viewport(area, sheet), scrolled);
    QCOMPARE(sheet->height(), before.height());
}

// With the app at any scale, a phone screen shows few rows above the tray; each can still be
// scrolled into full view.
void TestDicePageSizes::every_row_reachable_on_a_phone_screen() {
    _resize(_phone_window());
    DiceGamePage* page = _open(_match_at_my_turn());
    auto* area = page->findChild<QScrollArea*>();
    for (SheetRow* row : page->findChild<DiceSheet*>()->rows()) {
        area->ensureWidgetVisible(row, 0, 0);
        app_support::settle_layouts();
        QVERIFY2(area->viewport()->rect().contains(in_viewport(area, row)), qPrintable(row->key()));
    }
}

void TestDicePageSizes::screenshots_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("dark");
    const QString scale = QString::number(qApp->devicePixelRatio());
    if (qApp->devicePixelRatio() > 1) {
        QTest::newRow(qPrintable(QString("phone at %1x, light").arg(scale))) << _phone_window() << false;
        QTest::newRow(qPrintable(QString("phone at %1x, dark").arg(scale))) << _phone_window() << true;
        return;
    }
    QTest::newRow("360, light") << QSize(360, 640) << false;
    QTest::newRow("360, dark") << QSize(360, 640) << true;
    QTest::newRow("1400, light") << QSize(1400, 1380) << false;
    QTest::newRow("1400, dark") << QSize(1400, 1380) << true;
}

void TestDicePageSizes::screenshots() {
    QFETCH(QSize, window);
    QFETCH(bool, dark);
    if (dark) {
        _app->set_dark(true);
    }
    _resize(window);
    _open(_match_at_my_turn());
    const QString name = qApp->devicePixelRatio() > 1
                             ? QString("dice_scaled_%1x").arg(qApp->devicePixelRatio())
                             : QString("dice_%1_wide").arg(window.width());
    QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, name + (dark ? "_dark.png" : "_light.png")));
    if (dark) {
        _app->set_dark(false);
    }
}

QTEST_MAIN(TestDicePageSizes)
#include "test_dice_page_sizes.moc"
