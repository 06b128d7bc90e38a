#include "scenes/app_main.h"
#include "scenes/start/start_screen.h"

int main(int argc, char** argv) {
    return run_app(argc, argv, [] { return new StartScreen; });
}
