#include "platform/shell/linux/main_loop.h"

#include <glib.h>

namespace kg::shell {

void post_to_main_loop(runtime::Job job) {
  // g_idle_add, not g_main_context_invoke: the latter may run the job at once on the calling
  // thread, out of order with the jobs already queued.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<runtime::Job*>(data))();
        return G_SOURCE_REMOVE;
      },
      new runtime::Job(std::move(job)),
      [](gpointer data) { delete static_cast<runtime::Job*>(data); });
}

}  // namespace kg::shell
