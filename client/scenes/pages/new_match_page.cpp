#include "scenes/pages/new_match_page.h"

#include <QFrame>
#include <QVBoxLayout>

#include "scenes/main/app_shell.h"
#include "ui/ui.h"

void NewMatchPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(UI::page_header(QString(), [this] { shell()->pop(); }));
    column->addStretch();
}
