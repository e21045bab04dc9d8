#include "settings/zhucebiao.h"

#include "common/zhucebiao.h"

namespace settings {

void reg_create_key(platform::Services& s, platform::registry::Root root, std::string_view subkey) {
  common::reg_create_key(s.registry(), root, subkey);
}

void reg_delete_key(platform::Services& s, platform::registry::Root root, std::string_view subkey) {
  // A key path closing with "\" names the same key.
  while (!subkey.empty() && subkey.back() == '\\') subkey.remove_suffix(1);
  s.registry().delete_key(root, subkey);
}

}  // namespace settings
