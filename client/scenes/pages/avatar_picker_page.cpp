/*
 * Lets the user pair a motif with a colour, previews the pair and stores it on the account as a
 * URL. The pair held in _motif and _color_index is the page's state: the constructor fills it, the
 * two button groups change it, and _refresh draws the preview and the checked buttons from it.
 * Since _refresh uses the preview and both groups, build calls it last. Both store buttons end in
 * _store, which leaves the page only after a successful update.
 */
#include "scenes/pages/avatar_picker_page.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "scenes/pages/avatar_choice_button.h"
#include "scenes/pages/avatar_slot.h"
#include "scenes/pages/navigator.h"
#include "services/services.h"
#include "ui/avatar.h"
#include "ui/avatars.h"
#include "ui/flow_layout.h"
#include "ui/palette.h"
#include "ui/ui.h"

namespace {

constexpr int CHOICE_SPACING = 16;

}  // namespace

// Starts on the stored choice, or on the first motif and colour when there is none.
AvatarPickerPage::AvatarPickerPage(QWidget* parent) : Page(parent) {
    const std::optional<UserRecord>& me = Services::backend().me();
    const std::optional<AvatarChoice> stored = Avatars::parse(me ? me->avatar_url : QString());
    // The motif is held by its key, the colour by its index, so _refresh has to search for the
    // motif's button.
    _motif = stored ? stored->motif : Avatars::MOTIFS.first().first;
    _color_index = stored ? stored->color_index : 0;
}

void AvatarPickerPage::build() {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(UI::page_header("Avatar", [this] { shell()->pop(); }));
    QWidget* list = UI::scroll_list(this);
    auto* column = static_cast<QVBoxLayout*>(list->layout());

    _preview = new AvatarSlot;
    column->addWidget(_preview);
    column->addWidget(UI::section("Farbe"));
    column->addWidget(_colour_row());
    column->addWidget(UI::section("Motiv"));
    column->addWidget(_motif_grid());
    // The choice is read at the tap, not when the button is built, so the latest one is stored.
    _save = UI::text_button("Speichern", [this] { _store(Avatars::make_url(_motif, _color_index)); });
    column->addWidget(_save);
    column->addWidget(UI::text_button(
        "Ohne Avatar (Anfangsbuchstabe)", [this] { _store(QString()); }, "FlatButton"));
    _refresh();
}

// Each choice is one of an exclusive group and acts on being checked, so that a screen reader's
// Toggle chooses as a tap does.
QWidget* AvatarPickerPage::_colour_row() {
    auto* row = new QWidget;
    auto* flow = new FlowLayout(row, CHOICE_SPACING);
    _colours = new QButtonGroup(row);
    for (int index = 0; index < Avatars::COLORS.size(); ++index) {
        auto* button = new AvatarChoiceButton(AvatarChoiceButton::Shape::Disc, Avatars::COLORS[index]);
        button->setAccessibleName("Farbe " + Avatars::COLOR_NAMES.value(index));
        _colours->addButton(button, index);
        flow->addWidget(button);
    }
    // A change in an exclusive group reports two buttons: going from colour 0 to 2 gives 0
    // unchecked and 2 checked. Only the checked one may set the index.
    connect(_colours, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked) {
            _color_index = index;
            _refresh();
        }
    });
    return row;
}

QWidget* AvatarPickerPage::_motif_grid() {
    auto* grid_widget = new QWidget;
    auto* grid = new QGridLayout(grid_widget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(CHOICE_SPACING);
    _motifs = new QButtonGroup(grid_widget);
    for (int index = 0; index < Avatars::MOTIFS.size(); ++index) {
        const auto& [key, emoji] = Avatars::MOTIFS[index];
        auto* button = new AvatarChoiceButton(AvatarChoiceButton::Shape::Tile, Palette::SURFACE, emoji);
        button->setAccessibleName("Motiv " + Avatars::MOTIF_NAMES.value(key));
        _motifs->addButton(button, int(index));
        // Fills row by row: with five columns, index 7 lands in row 1, column 2.
        grid->addWidget(button, index / MOTIF_COLUMNS, index % MOTIF_COLUMNS);
    }
    connect(_motifs, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked) {
            _motif = Avatars::MOTIFS[index].first;
            _refresh();
        }
    });
    // Equal stretch shares the spare width evenly among the columns.
    for (int column = 0; column < MOTIF_COLUMNS; ++column) {
        grid->setColumnStretch(column, 1);
    }
    return grid_widget;
}

// The preview shows the choice before it is saved.
void AvatarPickerPage::_refresh() {
    Avatar* avatar = Avatar::create(Services::backend().me().value_or(UserRecord{}), PREVIEW_DIAMETER);
    avatar->set_avatar_url(Avatars::make_url(_motif, _color_index));
    _preview->set(avatar);
    // Showing the choice in the groups is no new choice.
    const QSignalBlocker colours_quiet(_colours);
    // Without the blockers the first setChecked in build would come back through idToggled and run
    // _refresh inside itself. The group still unchecks the old button, as that does not depend on
    // its signals.
    const QSignalBlocker motifs_quiet(_motifs);
    // The index must be one of the ids given in _colour_row, since button() returns null for an
    // unknown id.
    _colours->button(_color_index)->setChecked(true);
    for (int index = 0; index < Avatars::MOTIFS.size(); ++index) {
        if (Avatars::MOTIFS[index].first == _motif) {
            _motifs->button(int(index))->setChecked(true);
        }
    }
}

// Only saving is barred while a store runs; the letter avatar can still be asked for.
QCoro::Task<> AvatarPickerPage::_store(QString avatar_url) {
    _save->setEnabled(false);
    // The page can be destroyed during the wait. This pointer lives in the coroutine and turns
    // null then, so it is checked before any member is touched.
    const QPointer<Page> self(this);
    const CallResult result =
        co_await Services::backend().update_account(std::nullopt, std::nullopt, avatar_url);
    if (is_gone(self)) {
        co_return;
    }
    _save->setEnabled(true);
    // After a failure the page stays open with the choice intact, ready for another try.
    if (!result.ok) {
        shell()->toast(result.error);
        co_return;
    }
    shell()->refresh_header();
    shell()->pop();
}
