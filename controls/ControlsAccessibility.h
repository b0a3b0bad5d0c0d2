// Makes the drawn controls known to assistive technology: the bar reports its
// value, the title view the window's title. Buttons need nothing: as push
// buttons they already report their titles and press on the default action.
#pragma once

// Installs the accessibility factory for the drawn controls, once per
// process; safe to call again. The controls call it when they are made.
// Main thread only.
void installControlsAccessibility();
