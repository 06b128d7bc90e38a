#pragma once

#include <QList>
#include <QStringList>

class QWidget;

// What a page shows under root, in order: rows as "title | subtitle", other buttons as "[text]",
// headings, other labels, chat bubbles and the notes a row draws (a chat's time, then its count) as they
// read. Widgets hidden within root and the parts of a row are left out. None while there is no root.
QStringList page_texts(const QWidget* root);

// The widgets under root that show exactly that text: rows by their title or subtitle, buttons and labels by
// theirs. Hidden ones and the parts of a row are left out, as above.
QList<QWidget*> widgets_showing(const QWidget* root, const QString& text);
