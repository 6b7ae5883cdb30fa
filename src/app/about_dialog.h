#pragma once

#include <QDialog>

namespace mdx::app {

// The About box of the window menu.
class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDlg(const QIcon& icon, QWidget* parent = nullptr);
};

}  // namespace mdx::app
