// The widget kit alone, without a server: a scroll_list holding a card of 1,000 rows as the friends
// tab builds them (an avatar, a title, a subtitle and two icon buttons), from the call that fills the
// list to the first screenful painted and to the whole list built and painted.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>

#include "kit_support.h"
#include "page_timing.h"
#include "services/user_record.h"
#include "ui/avatar.h"
#include "ui/list_column.h"
#include "ui/row.h"
#include "ui/ui.h"

namespace {

constexpr int ROWS = 1000;
constexpr int LOADS = 7;

QWidget* friend_row(qsizetype index) {
    UserRecord user;
    user.id = QString::number(index);
    user.username = QString("freund%1").arg(index);
    user.display_name = QString("Freund %1").arg(index);
    QWidget* buttons = UI::trailing_buttons({UI::icon_button("chat", [] {}), UI::icon_button("play", [] {})});
    return UI::row(user.display_name, "@" + user.username, Avatar::create(user), buttons);
}

page_timing::Load measure(QWidget& window, ListColumn* list, QPointer<QWidget>& content) {
    QElapsedTimer clock;
    clock.start();
    auto* next = new QWidget;
    auto* column = new QVBoxLayout(next);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(UI::section("Freunde (1000)"));
    column->addWidget(UI::card(ROWS, friend_row));
    UI::replace_content(list, content, next);
    page_timing::lay_out_and_paint(window);
    const qint64 first = clock.nsecsElapsed();
    qint64 longest = 0;
    while (list->is_building()) {
        const qint64 start = clock.nsecsElapsed();
        QCoreApplication::processEvents();
        longest = qMax(longest, clock.nsecsElapsed() - start);
    }
    const qint64 built = clock.nsecsElapsed();
    page_timing::lay_out_and_paint(window);
    const qint64 painted = clock.nsecsElapsed();
    page_timing::dispose();
    return {page_timing::ms(first), page_timing::ms(built), page_timing::ms(painted),
            page_timing::ms(longest), page_timing::ms(clock.nsecsElapsed() - painted)};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kit_support::AppServices services;
    QWidget window;
    window.resize(720, 1280);
    auto* list = qobject_cast<ListColumn*>(UI::scroll_list(&window));
    window.show();
    QPointer<QWidget> content;
    measure(window, list, content);
    QList<page_timing::Load> loads;
    for (int run = 0; run < LOADS; ++run) {
        loads.append(measure(window, list, content));
    }
    page_timing::print_loads("Kit list, a card of 1,000 friend rows, from the call", loads, 50, 200);
    return 0;
}
