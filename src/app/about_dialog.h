#pragma once

#include <QDialog>

namespace mdx::app {

// The About box of the window menu.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AboutDialog(const QIcon& icon, QWidget* parent = nullptr);
};

}  // namespace mdx::app
