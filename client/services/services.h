#pragma once

#include <memory>

#include "platform/notifier.h"
#include "platform/sound_player.h"
#include "services/alerts.h"
#include "services/backend.h"
#include "services/push.h"
#include "services/settings.h"

class Device;

// The services that live for the whole run, created before the first screen in this order.
// Screens reach them through the static accessors; the latest instance is the current one.
class Services {
  public:
    Services(Device& device, const QString& server_cfg_path, const QString& data_dir,
             Settings::ShowLook show_look);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    static Device& device() { return _current->_device; }
    static Settings& settings() { return _current->_settings; }
    static Backend& backend() { return _current->_backend; }
    static Push& push() { return _current->_push; }
    static Alerts& alerts() { return _current->_alerts; }

  private:
    static Services* _current;

    Device& _device;
    Settings _settings;
    Backend _backend;
    Push _push;
    std::unique_ptr<Notifier> _notifier;
    SoundPlayer _sounds;
    Alerts _alerts;
    Services* _previous;
};
