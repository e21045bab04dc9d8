#pragma once
// The add-in's four button pictures, drawn by our own code: 32 by 32 pixels,
// 24 bits per pixel, on white. 101 a clock face, 102 a stopwatch with a green
// start arrow, 103 a slide with a stopwatch in front, 104 an open book with
// two persons.

#include "platform/forms/pictures.h"

namespace quorin {

// Nothing (a null picture) for any other id.
platform::forms::Picture button_picture(int resource_id);

}  // namespace quorin
