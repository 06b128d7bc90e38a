#pragma once

// The palette, app-wide style sheet and window colour of one appearance, switched together. The
// appearance setting decides which; this is how the app shows it.
class AppLook {
  public:
    static void apply(bool dark);

    AppLook() = delete;
};
