#include "cli/pdf_printer.h"

#include "cli/pdf_module.h"
#include "conform/conform.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <cstdint>
#include <cstring>
#include <vector>

#if !defined(KESTRIN_VERSION) || !defined(KESTRIN_PDF_MODULE) || !defined(KESTRIN_PDF_MODULE_FROM_BIN)
#error "KESTRIN_VERSION, KESTRIN_PDF_MODULE and KESTRIN_PDF_MODULE_FROM_BIN are given by the build"
#endif

namespace kestrin {

namespace {

/// The folder of the running program. (QCoreApplication would say, but the
/// module is looked for before the application exists: it makes it.)
QString _program_folder()
{
#if defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> path(size);
    if (_NSGetExecutablePath(path.data(), &size) != 0)
        return QString();
    return QFileInfo(QString::fromUtf8(path.data())).canonicalPath();
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#endif
}

struct LoadedModule {
    const PdfModule* module = nullptr;
    QString failure; ///< why there is none
};

LoadedModule& _loaded()
{
    static LoadedModule loaded{nullptr, QStringLiteral("no application was made for printing")};
    return loaded;
}

/// The module beside the program (the build) or in its folder under lib/
/// (an installation), when it is of this build.
LoadedModule _load()
{
    const QDir folder(_program_folder());
    const QString name = QStringLiteral(KESTRIN_PDF_MODULE);
    const QStringList candidates = {folder.filePath(name),
                                    folder.filePath(QStringLiteral(KESTRIN_PDF_MODULE_FROM_BIN "/") + name)};
    QString failure = QStringLiteral("%1 is neither beside the program nor in %2")
                          .arg(name, QDir::cleanPath(folder.filePath(QStringLiteral(KESTRIN_PDF_MODULE_FROM_BIN))));
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: the application it makes lives as long as the run.
        QLibrary library(path);
        using Entry = const PdfModule* (*)();
        const auto entry = reinterpret_cast<Entry>(library.resolve(PDF_MODULE_SYMBOL));
        if (entry == nullptr) {
            failure = library.errorString();
            continue;
        }
        const PdfModule* module = entry();
        if (std::strcmp(module->version, KESTRIN_VERSION) != 0) {
            failure = QStringLiteral("%1 is of Kestrin %2, not %3")
                          .arg(QDir::toNativeSeparators(path), QString::fromUtf8(module->version),
                               QStringLiteral(KESTRIN_VERSION));
            continue;
        }
        return LoadedModule{module, QString()};
    }
    return LoadedModule{nullptr, failure};
}

} // namespace

std::unique_ptr<QCoreApplication> make_conform_application(int& argc, char** argv, bool printing)
{
    if (printing) {
        _loaded() = _load();
        if (const PdfModule* module = _loaded().module)
            return std::unique_ptr<QCoreApplication>(module->make_application(argc, argv));
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

QByteArray print_change_list_pdf(const ChangeList& list, const QString& edl_file, const QString& bin_file)
{
    const LoadedModule& loaded = _loaded();
    if (loaded.module == nullptr) {
        throw ConformError(QString::fromUtf16(conform_text::CHANGE_LIST_FAILED)
                               + QStringLiteral("cannot print without the printing module: ") + loaded.failure,
                           ConformError::Stage::writing);
    }
    return loaded.module->print(list, edl_file, bin_file);
}

} // namespace kestrin
