// X clients that put the window tests' helpers (tests/support/window_helpers.sh) in the
// situations that made them block or fail, on the display DISPLAY names:
//
//   x_window_fixture window <name>   maps a window named <name>, prints its id once it is
//                                    mapped, and ends, its window with it, on the first key
//                                    pressed in it (as a dialog closes on Escape)
//   x_window_fixture churn           makes and destroys windows without pause until it is ended
//   x_window_fixture grab            grabs the server, so that no other client is served, prints
//                                    "grabbed" and holds the grab until it is ended
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

int map_window_until_a_key(Display* display, const char* name) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 320, 200, 0, 0, 0);
  XStoreName(display, window, name);
  XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
  XMapWindow(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      std::printf("%lu\n", window);
      std::fflush(stdout);
    } else if (event.type == KeyPress) {
      XDestroyWindow(display, window);
      XSync(display, False);
      return 0;
    }
  }
}

int churn(Display* display) {
  std::vector<Window> windows(50);
  for (;;) {
    for (Window& window : windows)
      window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XSync(display, False);
    for (const Window window : windows)
      XDestroyWindow(display, window);
    XSync(display, False);
  }
}

int grab(Display* display) {
  XGrabServer(display);
  XSync(display, False);
  std::printf("grabbed\n");
  std::fflush(stdout);
  for (;;)
    ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "window" && argc == 3)
    return map_window_until_a_key(display, argv[2]);
  if (mode == "churn" && argc == 2)
    return churn(display);
  if (mode == "grab" && argc == 2)
    return grab(display);
  std::fprintf(stderr, "usage: %s window <name> | churn | grab\n", argv[0]);
  return 2;
}
