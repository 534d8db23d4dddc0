#pragma once

#include "records/trend.h"

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace window {

class TrendCompanion;

// The folders the trend's module is looked for in, in turn: beside the program (a build tree),
// then where an installed copy keeps it, reached from the program's folder.
QStringList trendModuleFolders(const QString &programFolder);

// Makes the trend, a top-level window of parent's, from the module, loaded on the first call;
// history is moved into it. Nothing, with the reason in *error and history kept, when the
// module cannot be loaded.
std::unique_ptr<TrendCompanion> openTrend(records::Trend &history, QWidget *parent, QString *error);
// The same, the module looked for in the given folders, in turn, until it is first loaded.
std::unique_ptr<TrendCompanion> openTrend(const QStringList &folders, records::Trend &history,
                                          QWidget *parent, QString *error);

} // namespace window
