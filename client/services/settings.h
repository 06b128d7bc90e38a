#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class Device;

// The user's appearance choice, kept in settings.cfg, and the switch of palette, app-wide style
// sheet and window colour that follows from it.
class Settings : public QObject {
    Q_OBJECT
  public:
    static const QStringList APPEARANCES;

    // Applies the stored appearance at once, before anything is drawn, without an event.
    Settings(Device& device, const QString& data_dir, QObject* parent = nullptr);

    const QString& appearance() const { return _appearance; }
    void set_appearance(const QString& value);
    bool is_dark() const;

  signals:
    // The effective darkness changed; never emitted at start-up.
    void appearance_changed();

  private:
    void _apply(bool notify);
    void _on_foreground();
    QString _settings_path() const;

    Device& _device;
    QString _data_dir;
    QString _appearance = "system";
    QString _light_sheet;
    QString _dark_sheet;
};
