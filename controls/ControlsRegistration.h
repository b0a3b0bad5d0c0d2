// Makes the drawn controls available to interface files by class name.
#pragma once

// Registers TALVENButton, TALVENButtonCell, TALVENProgressBar and
// TALVENTitleView with the interface-file loader. Safe to call more than
// once. Main thread only, before the first file that uses them is loaded.
void registerControlClasses();
