#pragma once

#include "host/command.h"

// `ini get FILE SECTION KEY` and `ini set FILE SECTION KEY VALUE`, with
// --codepage NAME: the editor's profile engine for scripts, on a file below
// the working folder.
Command iniCommand();
