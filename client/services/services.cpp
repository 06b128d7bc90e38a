/*
 * Builds the services and makes the new instance the current one; destruction puts the previous
 * one back, so nested instances must go in reverse order of creation.
 */
#include "services/services.h"

Services* Services::_current = nullptr;

Services::Services(Device& device, const QString& server_cfg_path, const QString& data_dir,
                   Settings::ShowLook show_look)
    : _device(device),
      _settings(device, data_dir, std::move(show_look)),
      _backend(device, server_cfg_path, data_dir),
      _push(device, _backend),
      _notifier(Notifier::for_desktop()),
      _alerts(_backend, _settings, *_notifier, _sounds),
      _previous(_current) {
    // Push takes the backend at construction, so the backend can learn of it only afterwards.
    _backend.set_push(&_push);
    _current = this;
}

Services::~Services() {
    _current = _previous;
}
