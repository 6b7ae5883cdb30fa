#pragma once

#include <QDialog>

namespace mdx::app {

// The About box of the window menu: of a fixed size that shows its whole title and texts, with
// no maximise button.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AboutDialog(const QIcon& icon, QWidget* parent = nullptr);

    // The width a title bar needs for title: the text and, beside it, the window icon and the
    // close button with their margins.
    static int minimumTitleWidth(const QString& title);
    static constexpr int kTitleBarRoom = 96;
};

}  // namespace mdx::app
