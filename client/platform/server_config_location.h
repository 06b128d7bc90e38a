#pragma once

#include <QString>

// Where the app reads its server connection settings (server.cfg): the user's own in their
// configuration folder, else the system-wide one that the package installs (/etc/xdg/Tolvani), else
// the one beside the program (a build folder). With none of them, the path beside the program, so that
// the message about the missing file names the place developers put it.
QString server_config_location(const QString& program_dir);
