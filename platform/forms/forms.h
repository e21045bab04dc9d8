#pragma once
// The whole forms toolkit in one include.

#include "platform/forms/color_text.h"
#include "platform/forms/colors.h"
#include "platform/forms/control.h"
#include "platform/forms/controls.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/font_list.h"
#include "platform/forms/fonts.h"
#include "platform/forms/form.h"
#include "platform/forms/menus.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/pictures.h"
#include "platform/forms/spin_button.h"
#include "platform/forms/timer.h"
#include "platform/forms/toolkit.h"
#include "platform/forms/units.h"
