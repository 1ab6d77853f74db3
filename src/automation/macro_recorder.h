// The recorder's own reset, called by reset_macros (the player's unit owns the
// shared reset of the macro state).
#pragma once

void reset_macro_recorder();
