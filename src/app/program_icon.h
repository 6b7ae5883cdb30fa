#pragma once

// The program icon: a mouse in the accent teal on a dark tile, drawn at any size. The window,
// the tray and the About box use it; tools/icons writes the shipped PNG files from it.

#include <QIcon>
#include <QImage>

namespace mdx::app {

QImage drawProgramIcon(int size);
QIcon programIcon();

}  // namespace mdx::app
