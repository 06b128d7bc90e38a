#pragma once

#include <QStringList>

class QWidget;

// What a page shows under root, in order: rows as "title | subtitle", other buttons as "[text]",
// headings and other labels as they read. Widgets hidden within root and the parts of a row are left
// out. None while there is no root.
QStringList page_texts(const QWidget* root);
