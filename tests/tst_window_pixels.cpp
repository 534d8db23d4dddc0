// The polling window as the operator sees it, pixel for pixel: the images in tests/pixels were
// rendered by the window before its repaints were cut down to what changes, and every later
// window must render the same states to the same pixels. RX4418K_WRITE_PIXELS=DIR writes the
// images this build renders into DIR instead (to look at them, or to renew the references
// after a change that is meant to be seen).
#include "codec/frame.h"
#include "harness.h"
#include "screen_images.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

using testsupport::FakeTool;

namespace {

QByteArray registerReply(std::uint16_t value) {
    return codec::withChecksum(QByteArray::fromHex("010302") + char(value >> 8) +
                               char(value & 0xFF));
}

// Pixels that differ between two images of one size.
int differingPixels(const QImage &a, const QImage &b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

using testsupport::freshImage;
using testsupport::onScreenImage;

} // namespace

class TestWindowPixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pollingWindow_data();
    void pollingWindow();
};

// Each row polls at 50 ms with the ticks played by the test, so nothing depends on the clock:
// answered replies of changing values, then the last tick's outcome.
void TestWindowPixels::pollingWindow_data() {
    QTest::addColumn<QString>("last"); // "answered", "waiting" or "silent"
    QTest::newRow("answered") << "answered";
    QTest::newRow("waiting") << "waiting";
    QTest::newRow("silent") << "silent";
}

void TestWindowPixels::pollingWindow() {
    QFETCH(QString, last);
    FakeTool tool;
    tool.openAsAfterStartUp();
    tool.h.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&tool.h.window()));
    tool.h.setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    tool.h.click(QStringLiteral("cmdOneM"));
    tool.h.timer2()->stop(); // the test plays the ticks
    for (std::uint16_t value : {1234, 1250, 987, 65535}) {
        tool.h.tick();
        tool.comm.deliver(registerReply(value));
        QCoreApplication::processEvents();
    }
    tool.h.tick();
    if (last == u"answered")
        tool.comm.deliver(registerReply(4321));
    else if (last == u"silent")
        tool.h.session.transactions().replyTimedOut();
    QCoreApplication::processEvents();
    // What the window has put on the screen, repainting only what changed, once the repaint
    // it may hold back while a reply is due (a few milliseconds at most) is done, is what it
    // paints afresh.
    QImage shown;
    QTRY_VERIFY((shown = freshImage(tool.h.window())) == onScreenImage(tool.h.window()));

    const QString file = QStringLiteral("polling-%1.png").arg(last);
    const QByteArray writeTo = qgetenv("RX4418K_WRITE_PIXELS");
    if (!writeTo.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(writeTo));
        QVERIFY(shown.save(QDir(QString::fromLocal8Bit(writeTo)).filePath(file)));
        QSKIP("images written, nothing compared");
    }
    const QImage reference =
        QImage(QStringLiteral(RX4418K_PIXELS_DIR "/") + file).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!reference.isNull(), qPrintable(file));
    QCOMPARE(shown.size(), reference.size());
    const int differing = differingPixels(shown, reference);
    if (differing > 0) {
        const QString kept = QDir::temp().filePath(file);
        shown.save(kept);
        QFAIL(qPrintable(
            QStringLiteral("%1 pixels differ; this build's image is %2").arg(differing).arg(kept)));
    }
}

QTEST_MAIN(TestWindowPixels)
#include "tst_window_pixels.moc"
