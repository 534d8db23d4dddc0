// The trend's module, which the window loads when the trend is first opened: looked for beside
// the program and where an installed copy keeps it; a module missing or broken is said and the
// readings stay kept; once loaded it makes the trend's window with them.
#include "window/trend_companion.h"
#include "window/trend_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

records::Trend readings(int count) {
    records::Trend trend;
    const QDateTime start(QDate(2026, 12, 31), QTime(14, 0), Qt::UTC);
    for (int i = 0; i < count; ++i)
        trend.add({start.addSecs(i), 1, 1200 + i, true, QStringLiteral("ok"), QString()});
    return trend;
}

int valuesIn(const records::Trend &trend) {
    return trend.statistics(0, trend.lastTime()).values;
}

} // namespace

class TestTrendModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void installedCopyLooksInItsLibraryFolder();
    void missingOrBrokenModuleIsSaid_data();
    void missingOrBrokenModuleIsSaid();
    // Last: the module, once loaded, stays.
    void moduleBesideTheProgramMakesTheTrend();
};

// The programs' folder and the module's as the install rules place them.
void TestTrendModule::installedCopyLooksInItsLibraryFolder() {
    const QStringList folders = window::trendModuleFolders(QStringLiteral(RX4418K_INSTALLED_BIN));
    QCOMPARE(folders,
             QStringList({RX4418K_INSTALLED_BIN, QDir::cleanPath(RX4418K_INSTALLED_TREND_DIR)}));
}

void TestTrendModule::missingOrBrokenModuleIsSaid_data() {
    QTest::addColumn<QByteArray>("content"); // of rx4418k-trend.so; none: no file
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << QByteArray() << "rx4418k-trend.so not found in ";
    QTest::newRow("not a library") << QByteArray("not a library") << "Cannot load library ";
}

void TestTrendModule::missingOrBrokenModuleIsSaid() {
    QFETCH(QByteArray, content);
    QFETCH(QString, said);
    const QTemporaryDir folder;
    if (!content.isEmpty()) {
        QFile module(folder.filePath(QStringLiteral("rx4418k-trend.so")));
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.write(content);
    }
    records::Trend history = readings(3);
    QString error;
    QWidget parent;
    QVERIFY(!window::openTrend({folder.path()}, history, &parent, &error));
    QVERIFY2(error.startsWith(said), qPrintable(error));
    // Where it was looked for, or the file that did not load.
    QVERIFY2(error.contains(QDir::toNativeSeparators(folder.path())), qPrintable(error));
    QCOMPARE(valuesIn(history), 3); // kept for a module that loads
}

// From the build tree: the first folder without it, the program's own with it.
void TestTrendModule::moduleBesideTheProgramMakesTheTrend() {
    const QTemporaryDir empty;
    records::Trend history = readings(4);
    QString error;
    QWidget parent;
    std::unique_ptr<window::TrendCompanion> trend = window::openTrend(
        {empty.path(), QCoreApplication::applicationDirPath()}, history, &parent, &error);
    QVERIFY2(trend, qPrintable(error));
    QCOMPARE(trend->widget().metaObject()->className(), "window::TrendWindow");
    QVERIFY(trend->widget().isWindow());
    QCOMPARE(trend->widget().parentWidget(), &parent);
    QCOMPARE(valuesIn(trend->trend()), 4);
    trend->addExchange({QDateTime::currentDateTimeUtc(), 1, 1300, true, QStringLiteral("ok"), {}});
    QCOMPARE(valuesIn(trend->trend()), 5);
    trend->widget().show();
    QVERIFY(QTest::qWaitForWindowExposed(&trend->widget()));
}

QTEST_MAIN(TestTrendModule)
#include "tst_trend_module.moc"
