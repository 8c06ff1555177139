#pragma once

class QDialog;
class QPrinter;
class QWidget;

namespace ui {

// The one printer set-up of the program: Page Setup edits it, and Print and the PDF report
// start from a copy of its page layout.
QPrinter *sharedPrinter();

// Page Setup for the shared printer, not yet shown. With no printer installed the printer
// writes PDF, which the platform's page set-up refuses (it warns and edits nothing of use):
// the paper size and orientation are then chosen in a dialog of our own.
QDialog *makePageSetupDialog(QWidget *parent);

} // namespace ui
