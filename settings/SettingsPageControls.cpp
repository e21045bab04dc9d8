// The handlers the two settings pages share, and the special-timing link.
#include "settings/SettingsPageControls.h"

#include <cmath>

#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"

namespace settings {

void open_special_timing(Frm_set_center& main, const PageRules& rules) {
  main.about().Lab_set.set_caption(rules.name);
  const double screen_w =
      main.toolkit().primary_screen_px().width() * platform::forms::Toolkit::twips_per_pixel_x();
  const double x = std::nearbyint((screen_w - main.width() - 6900) / 2 - 1000);
  // The place is a 16-bit value; one that does not fit counts as too small.
  main.set_left(x >= 1 && x <= 32767 ? x : 150);
  if (main.show_preset_library) main.show_preset_library();
}

}  // namespace settings
