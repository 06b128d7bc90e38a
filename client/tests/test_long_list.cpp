// A scrolling list of a thousand rows: built a screenful first, reachable to its end, and replaced
// whole by a reload that comes while it is still being built.
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "kit_support.h"
#include "ui/list_column.h"
#include "ui/row.h"
#include "ui/ui.h"

using kit_support::tap;

namespace {

constexpr int ROWS = 1000;
// A thousand rows take their frames; a loaded machine gives fewer of them per second.
constexpr int BUILD_DEADLINE_MS = 60000;

// How a page fills its list: rows straight into it, or a card of them inside one content widget,
// built whole or by the card as the list asks for its rows.
enum class Fill { ROWS, CARD, CARD_ON_DEMAND };

// The rows made so far; a card that builds on demand adds to them.
using Made = std::shared_ptr<QList<Row*>>;

Made fill(QWidget* list, const QString& label, Fill how) {
    auto made = std::make_shared<QList<Row*>>();
    const auto make = [made, label](qsizetype index) {
        made->append(UI::row(QString("%1 %2").arg(label).arg(index), "Untertitel"));
        return made->last();
    };
    if (how == Fill::ROWS) {
        for (int index = 0; index < ROWS; ++index) {
            list->layout()->addWidget(make(index));
        }
        return made;
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(UI::section("Freunde"));
    if (how == Fill::CARD) {
        QList<QWidget*> rows;
        for (int index = 0; index < ROWS; ++index) {
            rows.append(make(index));
        }
        column->addWidget(UI::card(rows));
    } else {
        column->addWidget(UI::card(ROWS, make));
    }
    list->layout()->addWidget(content);
    content->show();
    return made;
}

int shown(const QList<Row*>& rows) {
    return int(std::count_if(rows.begin(), rows.end(), [](Row* row) { return row->isVisible(); }));
}

class ListPage {
  public:
    ListPage() {
        _window.resize(720, 1280);
        _list = qobject_cast<ListColumn*>(UI::scroll_list(&_window));
        _window.show();
    }
    ListColumn* list() { return _list; }
    QScrollArea* area() { return _window.findChild<QScrollArea*>(); }
    bool exposed() { return QTest::qWaitForWindowExposed(&_window); }

  private:
    QWidget _window;
    ListColumn* _list;
};

}  // namespace

class TestLongList : public QObject {
    Q_OBJECT

  private slots:
    void first_screenful_at_once_and_the_last_row_is_tapped_data();
    void first_screenful_at_once_and_the_last_row_is_tapped();
    void reload_while_building_shows_only_the_new_rows_data();
    void reload_while_building_shows_only_the_new_rows();

  private:
    kit_support::AppServices _app;
};

void TestLongList::first_screenful_at_once_and_the_last_row_is_tapped_data() {
    QTest::addColumn<Fill>("how");
    QTest::newRow("rows in the list") << Fill::ROWS;
    QTest::newRow("a card in a content widget") << Fill::CARD;
    QTest::newRow("a card that builds its rows on demand") << Fill::CARD_ON_DEMAND;
}

void TestLongList::first_screenful_at_once_and_the_last_row_is_tapped() {
    QFETCH(Fill, how);
    ListPage page;
    QVERIFY(page.exposed());
    QSignalSpy built(page.list(), &ListColumn::built);
    const Made rows = fill(page.list(), "Zeile", how);
    // The layout shows what is added to a shown list in the next turn of the event loop.
    QCoreApplication::processEvents();

    const int at_once = shown(*rows);
    QVERIFY2(at_once * UI::ROW_MIN_HEIGHT >= page.area()->viewport()->height(),
             qPrintable(QString::number(at_once)));
    QVERIFY(at_once < ROWS);
    if (how == Fill::CARD_ON_DEMAND) {
        QVERIFY(rows->size() < ROWS);
    }
    QVERIFY(page.list()->is_building());
    QVERIFY(built.wait(BUILD_DEADLINE_MS));
    QCOMPARE(shown(*rows), ROWS);

    Row* last = rows->last();
    QSignalSpy taps(last, &QPushButton::clicked);
    page.area()->verticalScrollBar()->setValue(page.area()->verticalScrollBar()->maximum());
    QTRY_VERIFY(page.area()->viewport()->rect().contains(
        last->mapTo(page.area()->viewport(), last->rect().center())));
    tap(last);
    QCOMPARE(taps.size(), 1);
}

void TestLongList::reload_while_building_shows_only_the_new_rows_data() {
    QTest::addColumn<Fill>("how");
    QTest::newRow("list cleared") << Fill::ROWS;
    QTest::newRow("content hidden and replaced") << Fill::CARD;
    QTest::newRow("content building on demand hidden and replaced") << Fill::CARD_ON_DEMAND;
}

// The old rows never show again, not even as windows of their own once taken out of the list.
void TestLongList::reload_while_building_shows_only_the_new_rows() {
    QFETCH(Fill, how);
    ListPage page;
    QVERIFY(page.exposed());
    const Made old_rows = fill(page.list(), "alt", how);
    // A reload comes in a later frame, when part of the old list is shown.
    QCoreApplication::processEvents();
    QVERIFY(shown(*old_rows) > 0);
    QVERIFY(page.list()->is_building());

    if (how == Fill::ROWS) {
        UI::clear(page.list());
    } else {
        QWidget* old_content = page.list()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        old_content->hide();
        old_content->deleteLater();
    }
    const Made new_rows = fill(page.list(), "neu", how);
    QCoreApplication::processEvents();
    QVERIFY(shown(*new_rows) > 0);

    bool mixed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            mixed = mixed || (widget->isVisible() && qobject_cast<Row*>(widget));
        }
        const QList<Row*> in_list = page.list()->findChildren<Row*>();
        mixed = mixed || std::any_of(in_list.begin(), in_list.end(), [](Row* row) {
                    return row->isVisible() && row->title().startsWith("alt");
                });
    });
    watch.start(0);
    QTRY_VERIFY_WITH_TIMEOUT(!page.list()->is_building(), BUILD_DEADLINE_MS);
    QCOMPARE(shown(*new_rows), ROWS);
    QVERIFY(!mixed);
}

QTEST_MAIN(TestLongList)
#include "test_long_list.moc"
