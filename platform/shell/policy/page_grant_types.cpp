/*
 * Joins the prefix, plugin, separator and operation into one operation key; an empty operation
 * still ends with the separator.
 */
#include "platform/shell/policy/page_grant_types.h"

namespace kg::shell {

std::string operation_key(std::string_view plugin, std::string_view operation) {
  std::string key(kOperationKeyPrefix);
  key += plugin;
  key += kOperationKeySeparator;
  key += operation;
  return key;
}

}  // namespace kg::shell
