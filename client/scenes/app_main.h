#pragma once

#include <QWidget>
#include <functional>

// The start-up of a program of the app: the application, the device, the services on the app's
// settings and data, and the window with the first screen that make gives.
int run_app(int argc, char** argv, const std::function<QWidget*()>& make_first_screen);
