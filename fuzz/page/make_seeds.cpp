// Writes the page fuzzer's seeds (seeds.h) into a folder as plaintext database images, one file
// each; with --crafted only the crafted ones (the files of regressions/). Usage: page_seeds [--crafted] FOLDER
#include "kangxi_data/files.h"
#include "seeds.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

void write(const QDir& dir, const pagefuzz::Seed& seed) {
    QFile f(dir.filePath(QString::fromLatin1(seed.name) + QStringLiteral(".db")));
    const QByteArray image = kxdata::pageImage(seed.sql);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(image) != image.size())
        throw std::runtime_error("cannot write " + f.fileName().toStdString());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && QByteArray(argv[1]) == "--crafted")) {
        std::fprintf(stderr, "usage: page_seeds [--crafted] FOLDER\n");
        return 1;
    }
    try {
        const QDir dir(QString::fromLocal8Bit(argv[argc - 1]));
        if (!QDir().mkpath(dir.path())) throw std::runtime_error("cannot make the folder");
        for (const auto& s : pagefuzz::crafted) write(dir, s);
        if (argc == 2)
            for (const auto& s : pagefuzz::seeds) write(dir, s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "page_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
