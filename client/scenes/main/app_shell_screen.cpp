// The shell's widgets: background, safe area, header, tab area, tab bar, overlay and toast.
#include <QButtonGroup>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/device.h"
#include "scenes/main/app_shell.h"
#include "scenes/main/tab_button.h"
#include "services/services.h"
#include "ui/accessibility.h"
#include "ui/avatar.h"
#include "ui/elided_label.h"
#include "ui/palette.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

constexpr int HEADER_AVATAR_DIAMETER = 64;
constexpr int HEADER_SPACING = 12;
constexpr double TOAST_FILL_OPACITY = 0.95;
constexpr int TOAST_INSET_X = 28;
constexpr int TOAST_INSET_Y = 20;
// The toast keeps this far from the sides and from the tab bar.
constexpr int TOAST_MARGIN = 32;
constexpr int BANNER_PADDING = 8;

QVBoxLayout* bare_column(QWidget* owner) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QWidget* named(QWidget* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

QString rgba(QColor colour, double opacity) {
    return QString("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(qRound(opacity * 255));
}

}  // namespace

// The overlay shares the grid cell of header, tab area and tab bar and lies above them, so that a
// pushed page covers all three; both sit inside the safe area, below the connection banner.
void AppShell::_build_screen() {
    auto* background = named(new QWidget, "Background");
    background->setAttribute(Qt::WA_StyledBackground);
    background->setStyleSheet(QString("#Background { background-color: %1; }").arg(Palette::SURFACE.name()));
    bare_column(this)->addWidget(background);

    _safe_area = named(new QWidget, "SafeArea");
    bare_column(background)->addWidget(_safe_area);
    auto* stage = new QGridLayout(_safe_area);
    stage->setContentsMargins(0, 0, 0, 0);
    stage->setSpacing(0);
    stage->addWidget(_build_connection_banner(), 0, 0);
    stage->setRowStretch(1, 1);

    _tab_screen = new QWidget;
    QVBoxLayout* column = bare_column(_tab_screen);
    column->addWidget(_build_header());
    _tab_content = named(new QWidget, "TabContent");
    bare_column(_tab_content);
    column->addWidget(_tab_content, 1);
    column->addWidget(_build_nav_bar());
    stage->addWidget(_tab_screen, 1, 0);

    _overlay = named(new QWidget, "Overlay");
    bare_column(_overlay);
    _overlay->hide();
    stage->addWidget(_overlay, 1, 0);

    _build_toast();
}

// Slim and in the toast's inverted colours, so that it reads as the app's word, not a page's.
QWidget* AppShell::_build_connection_banner() {
    auto* banner = new QLabel(CONNECTION_LOST);
    banner->setObjectName("ConnectionBanner");
    banner->setAlignment(Qt::AlignCenter);
    banner->setWordWrap(true);
    banner->setStyleSheet(QString("#ConnectionBanner { background-color: %1; color: %2; font-size: %3px;"
                                  " padding: %4px; }")
                              .arg(rgba(Palette::INK, TOAST_FILL_OPACITY), Palette::BACKGROUND.name())
                              .arg(ThemeBuilder::text_size(ThemeBuilder::SIZE_SMALL))
                              .arg(BANNER_PADDING));
    Accessibility::set_alert(banner, CONNECTION_LOST);
    _connection_banner = banner;
    return banner;
}

QWidget* AppShell::_build_header() {
    auto* header = new QFrame;
    UI::set_variant(header, "HeaderBar");
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(HEADER_SPACING);

    _header_avatar = new QPushButton;
    _header_avatar->setObjectName("HeaderAvatar");
    _header_avatar->setAccessibleName(Avatar::OWN_PROFILE);
    UI::set_variant(_header_avatar, "IconButton");
    _header_avatar->setFixedSize(UI::ICON_BUTTON_SIZE, UI::ICON_BUTTON_SIZE);
    bare_column(_header_avatar);
    line->addWidget(_header_avatar);

    _header_title = new ElidedLabel({});
    _header_title->setObjectName("HeaderTitle");
    UI::set_variant(_header_title, "TitleLabel");
    line->addWidget(_header_title, 1);

    _header_action = named(new QWidget, "HeaderAction");
    _header_action->setMinimumSize(UI::ICON_BUTTON_SIZE, UI::ICON_BUTTON_SIZE);
    bare_column(_header_action);
    line->addWidget(_header_action);
    return header;
}

QWidget* AppShell::_build_nav_bar() {
    _nav_buttons = named(new QFrame, "NavButtons");
    UI::set_variant(_nav_buttons, "NavBar");
    auto* row = new QHBoxLayout(_nav_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(_nav_buttons);
    for (int tab = 0; tab < TABS.size(); ++tab) {
        auto* button = new TabButton(TABS[tab].icon, TABS[tab].label);
        group->addButton(button);
        row->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, [this, tab] { show_tab(tab); });
        // A screen reader's Toggle selects the tab as a tap does; the shell's own check does not.
        connect(button, &TabButton::checked_without_click, this, [this, tab] {
            if (tab != _current_tab) {
                show_tab(tab);
            }
        });
        _tab_buttons.append(button);
        _badges.append(nullptr);
        _set_badge(tab, 0);
    }
    return _nav_buttons;
}

// Screen readers hear the count with the tab's name ("Start, 3 neu"), since the badge is no control.
void AppShell::_set_badge(int tab, int count) {
    QLabel* badge = UI::count_badge(count);
    _tab_buttons[tab]->set_badge(badge);
    badge->setVisible(count > 0);
    _badges[tab] = badge;
    _tab_buttons[tab]->setAccessibleName(count > 0 ? UI::with_count(TABS[tab].label, count)
                                                   : TABS[tab].label);
}

// Toasts are drawn in inverted colours in both appearances.
void AppShell::_build_toast() {
    _toast = named(new QFrame(this), "Toast");
    Accessibility::set_alert(_toast);
    _toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    _toast->setStyleSheet(QString("#Toast { background-color: %1; border-radius: %2px; }"
                                  " #ToastLabel { color: %3; font-size: %4px; }")
                              .arg(rgba(Palette::INK, TOAST_FILL_OPACITY))
                              .arg(ThemeBuilder::RADIUS)
                              .arg(Palette::BACKGROUND.name())
                              .arg(ThemeBuilder::text_size(ThemeBuilder::SIZE_SMALL)));
    auto* inset = new QVBoxLayout(_toast);
    inset->setContentsMargins(TOAST_INSET_X, TOAST_INSET_Y, TOAST_INSET_X, TOAST_INSET_Y);
    _toast_label = new QLabel;
    _toast_label->setObjectName("ToastLabel");
    _toast_label->setWordWrap(true);
    _toast_label->setAlignment(Qt::AlignCenter);
    inset->addWidget(_toast_label);
    _toast_opacity = new QGraphicsOpacityEffect(_toast);
    _toast->setGraphicsEffect(_toast_opacity);
    _toast->hide();
}

// A new toast replaces the running one at once, in whatever phase that is.
void AppShell::toast(const QString& text) {
    _toast_topic.clear();
    _toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    _toast->unsetCursor();
    _toast_label->setText(text);
    _toast_opacity->setOpacity(0.0);
    _toast->show();
    _toast->raise();
    _place_toast();
    Accessibility::announce(_toast, text);
    if (_toast_animation) {
        _toast_animation->disconnect();
        _toast_animation->stop();
    }
    auto* animation = new QSequentialAnimationGroup(this);
    animation->addAnimation(_toast_fade(0.0, 1.0, TOAST_FADE_IN_MS));
    animation->addPause(TOAST_HOLD_MS);
    animation->addAnimation(_toast_fade(1.0, 0.0, TOAST_FADE_OUT_MS));
    connect(animation, &QAbstractAnimation::finished, _toast, &QWidget::hide);
    _toast_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QAbstractAnimation* AppShell::_toast_fade(double from, double to, int ms) {
    auto* fade = new QPropertyAnimation(_toast_opacity, "opacity");
    fade->setStartValue(from);
    fade->setEndValue(to);
    fade->setDuration(ms);
    return fade;
}

// Centred: a toast just above the tab bar; a notice, which takes taps, just below the header, clear of
// the controls at the foot of pages (the dice, the message field).
void AppShell::_place_toast() {
    const int most = width() - 2 * TOAST_MARGIN;
    const int wide = qMin(_toast->sizeHint().width(), most);
    _toast->resize(wide, _toast->heightForWidth(wide));
    const int left = (width() - wide) / 2;
    if (!_toast_topic.isEmpty()) {
        const QWidget* header = _header_title->parentWidget();
        _toast->move(left, header->mapTo(this, QPoint(0, header->height())).y() + TOAST_MARGIN);
        return;
    }
    const int bottom = _nav_buttons->mapTo(this, QPoint(0, 0)).y() - TOAST_MARGIN;
    _toast->move(left, bottom - _toast->height());
}

void AppShell::refresh_header() {
    UI::clear(_header_avatar);
    if (const std::optional<UserRecord>& me = Services::backend().me()) {
        Avatar* avatar = Avatar::create(*me, HEADER_AVATAR_DIAMETER);
        _header_avatar->setAccessibleDescription(avatar->description());
        _header_avatar->layout()->addWidget(avatar);
        _header_avatar->layout()->setAlignment(avatar, Qt::AlignCenter);
    }
}

void AppShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _apply_safe_area();
    if (_toast->isVisible()) {
        _place_toast();
    }
}

// Only where the device reports a safe area (phones): the margins keep content clear of cut-outs
// and system bars; the sides stay as laid out.
void AppShell::_apply_safe_area() {
    const std::optional<QRect> safe = Services::device().safe_area();
    const QWidget* top = window();
    const double window_pixels = top->height() * top->devicePixelRatioF();
    if (!safe || window_pixels <= 0) {
        return;
    }
    const double scale = top->height() / window_pixels;
    QLayout* layout = _safe_area->layout();
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(margins.left(), int(safe->top() * scale), margins.right(),
                               int((window_pixels - (safe->y() + safe->height())) * scale));
}
