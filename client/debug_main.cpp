// The developer screen in place of the start screen, on the app's services and stored session.
#include "scenes/app_main.h"
#include "scenes/debug/debug_screen.h"

int main(int argc, char** argv) {
    return run_app(argc, argv, [] { return new DebugScreen; });
}
