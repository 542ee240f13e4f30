// The shell's page protocol: kgsetup://localhost/<path> is answered from the embedded page files,
// in memory, by the serving rules of page_serving.h.
#include <libsoup/soup.h>

#include "platform/shell/assets/page_serving.h"
#include "platform/shell/linux/app_state.h"

namespace kg::shell {
namespace {

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  AppState& state = *static_cast<AppState*>(data);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  const bool own_host = uri != nullptr && g_uri_get_host(uri) != nullptr &&
                        std::string_view(g_uri_get_host(uri)) == kPageHost;
  if (uri != nullptr)
    g_uri_unref(uri);
  PageResponse page =
      own_host
          ? serve_page_file(*state.context->page_files,
                            state.context->config.content_security_policy,
                            webkit_uri_scheme_request_get_path(request))
          : PageResponse{.status = 404, .body = {}, .headers = {{"Content-Type", "text/plain"}}};

  // The body moves to the heap and the GBytes owns it: the free function deletes the vector when
  // the last reference goes, after the stream has been read.
  auto* body = new std::vector<std::uint8_t>(std::move(page.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  // Only this function's own references are dropped here, once the stream and response are made.
  g_bytes_unref(bytes);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(page.status), nullptr);
  // Once headers are set WebKit takes the media type from them alone: Content-Type is among them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : page.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

// The AppState is passed with no destroy function; it outlives the web context because the
// application is never torn down.
void register_page_protocol(AppState& state, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, std::string(kPageScheme).c_str(), answer_request,
                                         &state, nullptr);
}

}  // namespace kg::shell
