#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Device;

// The user's appearance choice and whether the app plays sounds, kept in settings.cfg, and when the
// look that follows from the appearance changes.
class Settings : public QObject {
    Q_OBJECT
  public:
    // Shows the look of the given darkness: palette, style sheet, window colour. The interface
    // layer provides it, since this layer lies below it.
    using ShowLook = std::function<void(bool dark)>;

    static const QStringList APPEARANCES;

    // Shows the stored appearance at once, before anything is drawn, without an event.
    Settings(Device& device, const QString& data_dir, ShowLook show_look, QObject* parent = nullptr);

    const QString& appearance() const { return _appearance; }
    void set_appearance(const QString& value);
    bool is_dark() const;
    // On unless the user turned them off.
    bool sounds() const { return _sounds; }
    void set_sounds(bool on);

  signals:
    // The effective darkness changed; never emitted at start-up.
    void appearance_changed();

  private:
    void _apply(bool notify);
    void _on_foreground();
    QString _settings_path() const;

    Device& _device;
    QString _data_dir;
    ShowLook _show_look;
    void _store(const QString& key, const QVariant& value) const;

    QString _appearance = "system";
    bool _sounds = true;
    bool _shown_dark = false;
};
