/*
 * Builds a window's settings by chaining: the constructor fixes the label and page, and each
 * setter stores one value in settings_ and returns the builder. The setters store their values
 * without any check. The builder keeps app_ as a reference, so the App must outlive it.
 */
#include "platform/shell/app.h"

namespace kg::shell {

WindowBuilder::WindowBuilder(App& app, std::string label, std::string page) : app_(app) {
  settings_.label = std::move(label);
  settings_.page = std::move(page);
}

WindowBuilder& WindowBuilder::title(std::string title) {
  settings_.title = std::move(title);
  return *this;
}

WindowBuilder& WindowBuilder::inner_size(int width, int height) {
  settings_.width = width;
  settings_.height = height;
  return *this;
}

WindowBuilder& WindowBuilder::resizable(bool resizable) {
  settings_.resizable = resizable;
  return *this;
}

WindowBuilder& WindowBuilder::maximizable(bool maximizable) {
  settings_.maximizable = maximizable;
  return *this;
}

WindowBuilder& WindowBuilder::decorations(bool decorations) {
  settings_.decorations = decorations;
  return *this;
}

// No setter turns centring off again once it is set.
WindowBuilder& WindowBuilder::center() {
  settings_.center = true;
  return *this;
}

WindowBuilder& WindowBuilder::theme(Theme theme) {
  settings_.theme = theme;
  return *this;
}

WindowBuilder& WindowBuilder::background_colour(Colour colour) {
  settings_.background = colour;
  return *this;
}

WindowBuilder& WindowBuilder::data_directory(std::string folder) {
  settings_.data_directory = std::move(folder);
  return *this;
}

}  // namespace kg::shell
