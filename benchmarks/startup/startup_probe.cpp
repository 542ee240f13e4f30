// Starts a program and measures it: the time from the start until its window titled
// "KesselGrint Setup" shows a given colour at a given point (the page has painted), and then
// the memory of the program's whole process tree (the web view's helper processes included).
// Stops the program afterwards and prints one line:
//   paint_ms=<n> rss_kib=<n> pss_kib=<n>
//
//   startup_probe <x> <y> <rrggbb> <program> [arguments...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

Window find_window(Display* display, Window parent) {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count))
    return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, "KesselGrint Setup") == 0) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, children[i], &attributes);
        if (attributes.map_state == IsViewable)
          found = children[i];
      }
      XFree(name);
    }
    if (!found)
      found = find_window(display, children[i]);
  }
  if (children)
    XFree(children);
  return found;
}

std::vector<pid_t> process_tree(pid_t root) {
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    std::ifstream children("/proc/" + std::to_string(tree[i]) + "/task/" + std::to_string(tree[i]) +
                           "/children");
    pid_t child;
    while (children >> child)
      tree.push_back(child);
  }
  return tree;
}

long field_kib(pid_t pid, const std::string& file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0)
      return std::atol(line.c_str() + field.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5)
    return 2;
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  const unsigned long wanted = std::strtoul(argv[3], nullptr, 16);
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return 2;
  // Windows come and go while the tree is walked: an error about one is no failure.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[4], argv + 4);
    _exit(127);
  }
  long paint_ms = -1;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    if (const Window window = find_window(display, DefaultRootWindow(display))) {
      if (XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        if (pixel == wanted) {
          paint_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
          break;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Let the page settle before reading the memory.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  long rss = 0, pss = 0;
  for (const pid_t member : process_tree(pid)) {
    rss += field_kib(member, "status", "VmRSS:");
    pss += field_kib(member, "smaps_rollup", "Pss:");
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::printf("paint_ms=%ld rss_kib=%ld pss_kib=%ld\n", paint_ms, rss, pss);
  return paint_ms < 0;
}
