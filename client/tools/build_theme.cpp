// Writes the app's two style sheets, light and dark, into the folder given as the only argument
// (default: the app's ui/ folder in the source tree). Exits with the code of the last failure.
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

#include "ui/palette.h"
#include "ui/theme_builder.h"

namespace {

// The file error's code, or 0 when the sheet was stored.
int store(const QString& path, const QString& sheet) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(sheet.toUtf8()) >= 0 && file.commit()) {
        std::printf("%s geschrieben\n", qPrintable(path));
        return 0;
    }
    std::fprintf(stderr, "%s konnte nicht gespeichert werden: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
    return file.error();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TOLVANI_UI_DIR));
    int status = 0;
    for (const bool dark : {false, true}) {
        Palette::apply(dark);
        const QString path = folder.filePath(dark ? "theme_dark.qss" : "theme_light.qss");
        if (const int error = store(path, ThemeBuilder::build())) {
            status = error;
        }
    }
    Palette::apply(false);
    return status;
}
