#include "ui/scanner/export/SharedPrinter.h"

#include <QPrinter>

namespace ui {

QPrinter *sharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return &printer;
}

} // namespace ui
