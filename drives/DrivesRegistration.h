// Makes the drive section's widget classes available to interface files.
#pragma once

// Registers TALVENDriveCellView with the interface-file loader, along with the
// drawn controls and the table classes its file uses. Safe to call more than
// once. Main thread only, before the first cell file is loaded.
void registerDriveClasses();
