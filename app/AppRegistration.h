// Makes every class the interface files name available to the loader.
#pragma once

// Registers the window, the delegate and window controller, the table and
// cell classes and the drawn controls, through each library's own
// registration function where it has one. Safe to call more than once. Main
// thread only, before the main interface file is loaded.
void registerApplicationClasses();
