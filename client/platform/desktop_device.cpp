/*
 * Decides whether the app should look dark and turns Qt's application-state and focus-window
 * signals into the signals of its base class. Construction wires those signals and then asks the
 * desktop portal once, blocking for a short while at most. A usable answer fills _portal_dark and
 * starts a subscription that keeps it current. Without one the field stays empty and is_dark_mode
 * falls back to the palette on each call.
 */
#include "platform/desktop_device.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QPalette>
#include <QWindow>

namespace {

const QString PORTAL_SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PORTAL_PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PORTAL_SETTINGS = QStringLiteral("org.freedesktop.portal.Settings");
const QString APPEARANCE = QStringLiteral("org.freedesktop.appearance");
const QString COLOR_SCHEME = QStringLiteral("color-scheme");
// Read once at start-up, before the first window is drawn: keep the wait short.
constexpr int PORTAL_TIMEOUT_MS = 250;
// The portal's value for "prefer dark".
constexpr uint PREFER_DARK = 1;

// The portal wraps the value in one or two variants, depending on its version.
uint scheme_of(QVariant value) {
    // Unwraps until a plain value is left: a variant holding a variant holding 1 takes two rounds
    // and gives 1. A value that is no number ends as 0, which counts as not dark.
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value.toUInt();
}

}  // namespace

DesktopDevice::DesktopDevice(QObject* parent) : Device(parent) {
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            emit resumed();
        }
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window) {
            emit focus_gained();
        }
    });
    _read_portal();
}

void DesktopDevice::_read_portal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(PORTAL_SERVICE, PORTAL_PATH, PORTAL_SETTINGS, "Read");
    call << APPEARANCE << COLOR_SCHEME;
    // A timeout or a missing portal comes back as an error message, not a reply, so the check
    // below covers both.
    const QDBusMessage answer = bus.call(call, QDBus::Block, PORTAL_TIMEOUT_MS);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return;
    }
    // Any value other than 1 stores false rather than nothing, so from here on the palette is no
    // longer asked.
    _portal_dark = scheme_of(answer.arguments().first()) == PREFER_DARK;
    bus.connect(PORTAL_SERVICE, PORTAL_PATH, PORTAL_SETTINGS, "SettingChanged", this,
                SLOT(_on_portal_setting_changed(QString, QString, QDBusVariant)));
}

void DesktopDevice::_on_portal_setting_changed(const QString& group, const QString& key,
                                               const QDBusVariant& value) {
    // The signal reports changes of all portal settings, so the others are filtered out here.
    if (group == APPEARANCE && key == COLOR_SCHEME) {
        _portal_dark = scheme_of(value.variant()) == PREFER_DARK;
    }
}

bool DesktopDevice::is_dark_mode() const {
    if (_portal_dark) {
        return *_portal_dark;
    }
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool DesktopDevice::is_development_build() const {
    return TOLVANI_DEVELOPMENT_BUILD;
}
