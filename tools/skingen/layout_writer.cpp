/*
 * Turns the design tables into INI-style text files, one for each layout and language.
 * writeLayoutFiles walks the designs, fileText joins the sections of one design, entryLine formats
 * each area, and writeFile puts the finished bytes on disk. A text that would break the
 * comma-separated format ends the run with an exception, while a disk failure comes back as false.
 */
#include "layout_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "design.h"

namespace skingen {
namespace {

// A layout value cannot carry a comma inside a field, nor a line break.
const std::string& checked(const std::string& text) {
    // The throw passes through writeLayoutFiles instead of becoming its false result. The text is
    // built before its file is opened, so the file at fault keeps its old content.
    if (text.find_first_of(",\r\n") != std::string::npos) {
        throw std::logic_error("skin design: comma or line break in \"" + text + "\"");
    }
    return text;
}

// "key=name,x,y,width,height,caption,0"; a function name is the whole value.
std::string entryLine(const Section& section, const Area& area, bool english) {
    const std::string& caption = checked(english ? area.english : area.chinese);
    std::string line = std::to_string(area.key) + "=";
    if (section.name == "FUN_STRING") {
        return line + caption + "\r\n";
    }
    line += checked(area.name);
    const QRect& r = area.rect;
    // Width and height go out, not the right and bottom edges: QRect(24, 60, 100, 30) gives
    // ",24,60,100,30".
    for (const int number : {r.x(), r.y(), r.width(), r.height()}) {
        line += "," + std::to_string(number);
    }
    return line + "," + caption + ",0\r\n";
}

std::string fileText(const LayoutDesign& design, bool english) {
    std::string text;
    for (const Section& section : design.sections) {
        text += "[" + section.name + "]\r\n";
        for (const Area& area : section.areas) {
            text += entryLine(section, area, english);
        }
    }
    return text;
}

bool writeFile(const QString& path, const std::string& text) {
    // open() creates a file but no folder, so the parent folder has to exist first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // The file is opened without the Text flag, so "\r\n" is written unchanged on every platform.
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size())) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

bool writeLayoutFiles(const QString& skinsDir) {
    const QDir dir(skinsDir);
    for (const LayoutDesign& design : layoutDesigns()) {
        for (const mdx::UiLanguage language :
             {mdx::UiLanguage::chinese(), mdx::UiLanguage::english()}) {
            const QString name =
                QString::fromUtf8(mdx::skin::layoutFileName(design.file, language));
            if (!writeFile(dir.filePath(name), fileText(design, language.isEnglish()))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace skingen
