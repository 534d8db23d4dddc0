/*
 * Loads the trend's shared library at run time and calls its one C entry point to build the trend.
 * The shorter openTrend derives the search folders from the program's location and passes them to
 * the longer one. The resolved function is shared by later calls, which then ignore their folders.
 */
#include "window/trend_module.h"

#include "window/trend_companion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace window {

namespace {

const QString kModuleName = QStringLiteral("rx4418k-trend");
using OpenFunction = TrendCompanion *(*)(records::Trend *history, QWidget *parent);

// The module stays loaded once found, wherever asked next: the windows it made live on its code.
OpenFunction loadModule(const QStringList &folders, QString *error) {
    // Only success is remembered: after a failure this is still null, so the next call searches
    // again.
    static OpenFunction open = nullptr;
    if (open)
        return open;
    QStringList tried;
    for (const QString &folder : folders) {
        QLibrary module(QDir(folder).filePath(kModuleName));
        // resolve() loads the library if needed; the QLibrary going out of scope does not unload
        // it.
        open = reinterpret_cast<OpenFunction>(module.resolve("rx4418kOpenTrend"));
        if (open)
            return open;
        // A module that is there but does not load says why; one that is not there, where.
        if (QFileInfo::exists(QDir(folder).filePath(kModuleName + QStringLiteral(".so")))) {
            *error = module.errorString();
            // Ends the search: a module that fails to load in the first folder hides one in the
            // second.
            return nullptr;
        }
        tried << QDir::toNativeSeparators(folder);
    }
    *error =
        QStringLiteral("%1.so not found in %2").arg(kModuleName, tried.join(QStringLiteral(", ")));
    return nullptr;
}

} // namespace

QStringList trendModuleFolders(const QString &programFolder) {
    return {programFolder,
            QDir::cleanPath(programFolder + u'/' + QStringLiteral(RX4418K_TREND_MODULE_FOLDER))};
}

std::unique_ptr<TrendCompanion> openTrend(records::Trend &history, QWidget *parent,
                                          QString *error) {
    return openTrend(trendModuleFolders(QCoreApplication::applicationDirPath()), history, parent,
                     error);
}

std::unique_ptr<TrendCompanion> openTrend(const QStringList &folders, records::Trend &history,
                                          QWidget *parent, QString *error) {
    const OpenFunction open = loadModule(folders, error);
    if (!open)
        return nullptr;
    // History is handed over only after a successful load; the caller owns the returned trend.
    return std::unique_ptr<TrendCompanion>(open(&history, parent));
}

} // namespace window
