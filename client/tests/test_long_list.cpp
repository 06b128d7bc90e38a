// A scrolling list of a thousand rows: built a screenful first, reachable to its end, and replaced
// whole by a reload that comes while it is still being built.
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "kit_support.h"
#include "ui/list_column.h"
#include "ui/row.h"
#include "ui/ui.h"

using kit_support::tap;

namespace {

constexpr int ROWS = 1000;

QList<Row*> make_rows(const QString& label) {
    QList<Row*> rows;
    for (int index = 0; index < ROWS; ++index) {
        rows.append(UI::row(QString("%1 %2").arg(label).arg(index), "Untertitel"));
    }
    return rows;
}

// As a page fills it: rows straight into the list, or cards of them inside one content widget.
void fill(QWidget* list, const QList<Row*>& rows, bool in_content) {
    if (!in_content) {
        for (Row* row : rows) {
            list->layout()->addWidget(row);
        }
        return;
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(UI::section("Freunde"));
    column->addWidget(UI::card(QList<QWidget*>(rows.begin(), rows.end())));
    list->layout()->addWidget(content);
    content->show();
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
    QTest::addColumn<bool>("in_content");
    QTest::newRow("rows in the list") << false;
    QTest::newRow("a card in a content widget") << true;
}

void TestLongList::first_screenful_at_once_and_the_last_row_is_tapped() {
    QFETCH(bool, in_content);
    ListPage page;
    QVERIFY(page.exposed());
    const QList<Row*> rows = make_rows("Zeile");
    QSignalSpy built(page.list(), &ListColumn::built);
    fill(page.list(), rows, in_content);
    // The layout shows what is added to a shown list in the next turn of the event loop.
    QCoreApplication::processEvents();

    const int at_once = shown(rows);
    QVERIFY2(at_once * UI::ROW_MIN_HEIGHT >= page.area()->viewport()->height(),
             qPrintable(QString::number(at_once)));
    QVERIFY(at_once < ROWS);
    QVERIFY(page.list()->is_building());
    QVERIFY(built.wait());
    QCOMPARE(shown(rows), ROWS);

    Row* last = rows.last();
    QSignalSpy taps(last, &QPushButton::clicked);
    page.area()->verticalScrollBar()->setValue(page.area()->verticalScrollBar()->maximum());
    QTRY_VERIFY(page.area()->viewport()->rect().contains(
        last->mapTo(page.area()->viewport(), last->rect().center())));
    tap(last);
    QCOMPARE(taps.size(), 1);
}

void TestLongList::reload_while_building_shows_only_the_new_rows_data() {
    QTest::addColumn<bool>("in_content");
    QTest::newRow("list cleared") << false;
    QTest::newRow("content hidden and replaced") << true;
}

// The old rows never show again, not even as windows of their own once taken out of the list.
void TestLongList::reload_while_building_shows_only_the_new_rows() {
    QFETCH(bool, in_content);
    ListPage page;
    QVERIFY(page.exposed());
    const QList<Row*> old_rows = make_rows("alt");
    fill(page.list(), old_rows, in_content);
    // A reload comes in a later frame, when part of the old list is shown.
    QCoreApplication::processEvents();
    QVERIFY(shown(old_rows) > 0);
    QVERIFY(page.list()->is_building());

    if (in_content) {
        QWidget* old_content = page.list()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        old_content->hide();
        old_content->deleteLater();
    } else {
        UI::clear(page.list());
    }
    const QList<Row*> new_rows = make_rows("neu");
    fill(page.list(), new_rows, in_content);
    QCoreApplication::processEvents();
    QVERIFY(shown(new_rows) > 0);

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
    QTRY_VERIFY(!page.list()->is_building());
    QCOMPARE(shown(new_rows), ROWS);
    QVERIFY(!mixed);
}

QTEST_MAIN(TestLongList)
#include "test_long_list.moc"
