#pragma once

#include "app/dialogs.h"

#include <QDialog>

#include <vector>

namespace corvanta::app {

// Builds the About dialog: the program's name and version, the licence terms, and one section per
// third-party notice (the built-in SoundFont's licence among them).
QDialog* buildAboutDialog(QWidget* parent, const std::vector<ThirdPartyNotice>& notices);

} // namespace corvanta::app
