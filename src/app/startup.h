#pragma once

#include "ui/messageboxes.h"
#include "host/settings.h"

class QWidget;

// Asks the player for the game's folder until one holds data/cfg/basic.cfg;
// empty when cancelled.
QString chooseGameFolder();

// Opens the main window when the game's base configuration is in place, the
// error window otherwise; returns the window shown. It deletes itself on close.
QWidget *Form2_Load(const Settings &settings, MessageBoxes &boxes);
