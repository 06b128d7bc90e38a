/*
 * Shows an otherwise empty page: a pushed one carries its title in a header that pops it, a tab
 * page reports it through page_title() instead.
 */
#include "scenes/pages/placeholder_page.h"

#include <QFrame>
#include <QVBoxLayout>

#include "scenes/pages/navigator.h"
#include "ui/ui.h"

PlaceholderPage::PlaceholderPage(const QString& title, Kind kind, QWidget* parent)
    : Page(parent), _title(title), _kind(kind) {}

QString PlaceholderPage::page_title() const {
    return _kind == Kind::Tab ? _title : QString();
}

void PlaceholderPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (_kind == Kind::Pushed) {
        column->addWidget(UI::page_header(_title, [this] { shell()->pop(); }));
    }
    // Takes the remaining height, which holds the header at the top.
    column->addStretch();
}
