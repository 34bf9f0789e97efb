// The eight sub-palettes' state records: back to their reset values (no dialog, no flags, enabled, nothing pressed).
#pragma once

void ResetSubPalettes();
