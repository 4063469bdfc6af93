#pragma once

// " Press a key to continue " on row 25 in the title colours, then a wait until a key of the
// keyboard is pressed (the mouse does not end it); that key is consumed.
void PromptForKey();
