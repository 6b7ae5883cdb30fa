#include "app/about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace mdx::app {

AboutDialog::AboutDialog(const QIcon& icon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("About MDX_GMouse"));
    setWindowIcon(icon);
    auto* picture = new QLabel;
    picture->setPixmap(icon.pixmap(32, 32));
    auto* version = new QLabel(QStringLiteral("MDX_GMouse Version 1.0"));
    version->setObjectName(QStringLiteral("version"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addWidget(version, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // A box that only holds its texts: the window manager draws the title in its own font,
    // beside the icon and the buttons, and would cut it short in a box just wide enough for
    // the version line.
    const QSize content = layout->sizeHint();
    setFixedSize(std::max(content.width(), minimumTitleWidth(windowTitle())), content.height());
}

int AboutDialog::minimumTitleWidth(const QString& title) {
    // Title bar fonts run up to a third larger than the application's.
    const int text = QFontMetrics(QApplication::font()).horizontalAdvance(title) * 4 / 3;
    return text + kTitleBarRoom;
}

}  // namespace mdx::app
