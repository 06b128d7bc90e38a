#pragma once

#include <QString>
#include <functional>

// One entry of a popup menu: a tappable entry with its callback, or a note (label) that is not.
struct PopupItem {
    QString text;
    bool label = false;
    QString icon;  // icon name, drawn before the text
    bool danger = false;
    std::function<void()> callback;
};
