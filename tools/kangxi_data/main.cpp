// kangxi-data build OUTDIR | kangxi-data dump FILE TABLE
#include "kangxi_data/build.h"
#include "kangxi_data/dump.h"
#include "kangxi_data/error.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

namespace {

int usage() {
    std::fputs("usage: kangxi-data build OUTDIR\n"
               "       kangxi-data dump FILE TABLE\n",
               stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // arguments() starts with the program name; mid(1) drops it, so args[0] is the subcommand and
    // the rest are its operands.
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == QLatin1String("build")) {
            kxdata::build(args[1]);
            return 0;
        }
        if (args.size() == 3 && args[0] == QLatin1String("dump")) {
            const QByteArray tsv = kxdata::dumpTable(args[1], args[2]);
            // A short write or a failed flush ends with status 1, so a truncated TSV is never
            // reported as success.
            if (std::fwrite(tsv.constData(), 1, size_t(tsv.size()), stdout) != size_t(tsv.size()) ||
                std::fflush(stdout) != 0) {
                std::fputs("kangxi-data: cannot write the output\n", stderr);
                return 1;
            }
            return 0;
        }
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kangxi-data: %s\n", e.what());
        return 1;
    }
}
