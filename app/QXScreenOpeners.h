#pragma once

// Registers, in the screen registry of foundation, how the screens of the later folders that earlier
// folders open are made and shown. Entries whose screens do not exist yet stay unregistered.
void installScreenOpeners();
