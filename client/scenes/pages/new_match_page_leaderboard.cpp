// The solo leaderboard of the new match page.
#include <QLabel>
#include <QLayout>

#include "scenes/pages/new_match_page.h"
#include "services/services.h"
#include "ui/avatar.h"
#include "ui/painted_line.h"
#include "ui/palette.h"
#include "ui/row.h"
#include "ui/row_note.h"
#include "ui/ui.h"

namespace {

constexpr int RANK_SPACING = 16;
// Ranks up to this wide line up; a longer one widens only its own row.
const QString WIDEST_ALIGNED_RANK = QStringLiteral("000.");
const QString EMPTY_TEXT = QStringLiteral("Noch keine Ergebnisse. Sei die oder der Erste!");

QWidget* rank_and_avatar(qint64 rank, const UserRecord& owner, int avatar_size) {
    auto* place = new RowNote(QString("%1.").arg(rank), RowNote::Look::Heading);
    place->set_widest(WIDEST_ALIGNED_RANK);
    return new PaintedLine({place, Avatar::create(owner, avatar_size)}, RANK_SPACING);
}

}  // namespace

void NewMatchPage::_add_leaderboard_section(QWidget* list) {
    list->layout()->addWidget(UI::section("Bestenliste allein"));
    // The area must exist before the load starts: the coroutine runs at once up to its first wait
    // and later fills this widget.
    _leaderboard_area = _new_area("LeaderboardArea");
    list->layout()->addWidget(_leaderboard_area);
    _load_leaderboard();
}

// The user's own record is appended, with its true rank, when it is not among the best.
QCoro::Task<> NewMatchPage::_load_leaderboard() {
    // The page can be popped or destroyed during either wait below, so is_gone is asked after each
    // one before any member is touched.
    const QPointer<Page> self(this);
    Backend& backend = Services::backend();
    const CallResult result = co_await backend.get_leaderboard(game_id + "_solo", LEADERBOARD_LIMIT);
    if (is_gone(self)) {
        co_return;
    }
    UI::clear(_leaderboard_area);
    // A failed load and an empty board both end here, but with different texts: the error, or the
    // invitation to be the first.
    if (!result.ok || result.records.isEmpty()) {
        _leaderboard_area->layout()->addWidget(result.ok ? UI::empty_state(EMPTY_TEXT)
                                                         : UI::error_state(result.error));
        co_return;
    }
    QList<LeaderboardRecord> records = result.records;
    QStringList owners;
    for (const LeaderboardRecord& record : records) {
        owners.append(record.owner_id);
    }
    // With a limit of 10, a user ranked 37th becomes an eleventh row that still reads "37.". A
    // user already among the ten gets no second row; their id is then merely listed twice for the
    // lookup.
    if (result.mine) {
        if (!owners.contains(backend.user_id())) {
            records.append(*result.mine);
        }
        owners.append(result.mine->owner_id);
    }
    // The names are fetched only after the user's own id has joined the list, so the appended row
    // has its record too.
    const QHash<QString, UserRecord> users = co_await backend.get_users(owners);
    if (is_gone(self)) {
        co_return;
    }
    _show_leaderboard(records, users);
}

void NewMatchPage::_show_leaderboard(const QList<LeaderboardRecord>& records,
                                     const QHash<QString, UserRecord>& users) {
    const QString me = Services::backend().user_id();
    QList<QWidget*> rows;
    for (const LeaderboardRecord& record : records) {
        // An owner missing from the answer gets a default record, so the row keeps its rank and
        // score.
        rows.append(_leaderboard_row(record, users.value(record.owner_id), record.owner_id == me));
    }
    _leaderboard_area->layout()->addWidget(UI::card(rows));
}

// Rows do nothing when tapped: they let the pointer through to the list, which scrolls.
Row* NewMatchPage::_leaderboard_row(const LeaderboardRecord& record, const UserRecord& owner, bool own) {
    const QString own_mark = own ? QStringLiteral(" (du)") : QString();
    Row* row = UI::row(Backend::name_of(owner) + own_mark, {},
                       rank_and_avatar(record.rank, owner, LEADER_AVATAR_SIZE),
                       new RowNote(QString::number(record.score), RowNote::Look::Heading));
    // The length is 5 for " (du)" and 0 on other rows, so the mark is what the title keeps at its
    // end.
    row->keep_title_end(own_mark.size());
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->set_passive();
    row->set_highlighted(own);
    return row;
}
