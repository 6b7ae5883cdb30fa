// skingen <skins dir> [--layouts-only]: draws the skin images, at window size and at twice
// that ("main_normal@2x.jpg"), and writes the layout files of both languages. With
// --layouts-only only the layout files are written. tools/check-generated.sh compares the whole
// output with the committed files.

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <exception>

#include "layout_writer.h"
#include "page_images.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--layouts-only") != 0)) {
        std::fprintf(stderr, "usage: skingen <skins dir> [--layouts-only]\n");
        return 64;
    }
    const QString skinsDir = QString::fromLocal8Bit(argv[1]);
    const bool layoutsOnly = argc == 3;
    try {
        if (!skingen::writeLayoutFiles(skinsDir)) {
            return 1;
        }
        if (layoutsOnly) {
            return 0;
        }
        // Text is drawn into some images; no display is needed for that.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QGuiApplication app(argc, argv);
        return skingen::writeImages(skinsDir) ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "skingen: %s\n", error.what());
        return 1;
    }
}
