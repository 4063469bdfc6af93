#pragma once

#include <cstdint>

#include "strings/bounded_text.h"

// Class 0 to 8 of a text by its last three characters, upper-cased: 1 is a program or batch
// file run by itself, 2 to 8 name a viewer, 0 none.
std::uint8_t ExtensionClass(Str255 text);

// Sets ShellState.Viewer for ShellState.ChosenPath; class 0 leaves it as it was.
void ChooseViewer();

Str255 FileNameOf(Str255 path);
// The upper-cased extension after a dot among the last four characters; hasDot tells whether
// there was one.
Str255 ExtensionOf(Str255 name, bool& hasDot);
Str255 BaseNameOf(Str255 name);

// The launch of ShellState.ChosenPath: names, viewer, FDATA.BAT, the child program. Returns when
// every child it started has ended.
void OpenChosenFile();
