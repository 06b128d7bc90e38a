#include "scenes/games/dice/dice_history_page.h"

#include <QFrame>
#include <QVBoxLayout>

#include "scenes/main/app_shell.h"
#include "ui/ui.h"

void DiceHistoryPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(UI::page_header("Verlauf", [this] { shell()->pop(); }));
    column->addStretch();
}
