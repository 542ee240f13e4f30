// The start-up benchmark's baseline: the least a WebKitGTK program does to show a page folder
// from disk: one 880x560 window, one web view with the default context, and a URI scheme that
// reads each requested file from the folder. No bridge, no policy header, no compression.
//
//   minimal_webview <page folder> <page>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

const char* media_type(const std::string& path) {
  const auto ends = [&](const char* suffix) { return path.ends_with(suffix); };
  if (ends(".html"))
    return "text/html";
  if (ends(".js"))
    return "text/javascript";
  if (ends(".css"))
    return "text/css";
  if (ends(".svg"))
    return "image/svg+xml";
  if (ends(".woff2"))
    return "font/woff2";
  return "application/octet-stream";
}

void answer(WebKitURISchemeRequest* request, gpointer folder) {
  const std::string path =
      static_cast<const char*>(folder) + std::string(webkit_uri_scheme_request_get_path(request));
  gchar* contents = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &size, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, size, g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), media_type(path));
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bench", answer, argv[1], nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "bench");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "KesselGrint Setup");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_widget_set_size_request(window, 880, 560);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view),
                           (std::string("bench://localhost/") + argv[2]).c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
