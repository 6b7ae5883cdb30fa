// Writes the program icon in the usual theme sizes into a hicolor tree:
//   mdx-icons res/icons
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include "app/program_icon.h"

int main(int argc, char** argv) {
    // Must come before QGuiApplication, which picks its platform when constructed. Offscreen lets
    // the icons be drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: mdx-icons DIR\n";
        return 64;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // Both places take the same number, so 48 gives hicolor/48x48/apps.
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        const QString file = root.filePath(folder + QStringLiteral("/mdx-gmouse.png"));
        // mkpath also succeeds for an existing folder, so the tool can be run again over its own
        // output. The first failure stops it, and sizes already written stay.
        if (!root.mkpath(folder) || !mdx::app::drawProgramIcon(size).save(file, "PNG", 100)) {
            QTextStream(stderr) << "mdx-icons: cannot write " << file << '\n';
            return 1;
        }
    }
    return 0;
}
