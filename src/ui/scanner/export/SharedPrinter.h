#pragma once

class QPrinter;

namespace ui {

// The one printer set-up of the program: Page Setup edits it, and Print and the PDF report
// start from a copy of its page layout.
QPrinter *sharedPrinter();

} // namespace ui
