#pragma once

#include "ui/messageboxes.h"
#include "host/settings.h"

class QWidget;

// Opens the main window when the game's base configuration is in place, the
// error window otherwise; returns the window shown. It deletes itself on close.
QWidget *Form2_Load(const Settings &settings, MessageBoxes &boxes);
