#pragma once

#include "view/tab_staff_fields.h"

#include <QImage>

namespace corvanta::view {

// The whole staff drawn into an image on the page colour, as wide as `width` (at least the
// staff's minimum width) and as tall as the staff. Needs a running QGuiApplication for fonts.
QImage renderStaffImage(const TabStaffFields& fields, int width);

} // namespace corvanta::view
