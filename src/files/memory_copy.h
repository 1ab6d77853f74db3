// The copy of one memory into the other (file submenu key C, command MSM).
#pragma once

// The copy window: key '1' copies memory 0 into memory 1, key '0' memory 1 into
// memory 0, any other key nothing; an empty source copies nothing (command "MSM").
void copy_memory();
