#include "window/main_window.h"

#include "link/port_names.h"
#include "window/control_names.h"
#include "window/control_table.h"
#include "window/first_paint.h"
#include "window/fonts.h"
#include "window/line_widget.h"
#include "window/list_box.h"
#include "window/panel_cache.h"
#include "window/port_lists.h"
#include "window/port_summary.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>

// The pictures live in the window library; a static library's resources are registered by
// hand. Outside any namespace, as Qt requires.
static void initWindowResources() {
    Q_INIT_RESOURCE(resources);
}

namespace window {

namespace {

const QColor kGrey(0xE0, 0xE0, 0xE0);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlack(0x00, 0x00, 0x00);
constexpr int kClientWidthTwips = 12435;
constexpr int kClientHeightTwips = 8715;

QWidget *newWidget(Kind kind, const QString &text, QWidget *container) {
    switch (kind) {
    case Kind::Group:
        return new QGroupBox(text, container);
    case Kind::Picture:
        return new QFrame(container);
    case Kind::Label:
        return new QLabel(text, container);
    case Kind::Text:
        return new QLineEdit(text, container);
    case Kind::MultiText: {
        auto *edit = new QPlainTextEdit(text, container);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Rewritten by every request and reply: an undo history would only grow.
        edit->document()->setUndoRedoEnabled(false);
        // The box never needs a tab character; Tab moves on, as in every other control.
        edit->setTabChangesFocus(true);
        return edit;
    }
    case Kind::Button:
        return new QPushButton(text, container);
    case Kind::Combo: {
        auto *combo = new ListBox(container);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    }
    case Kind::Image: {
        auto *image = new QLabel(container);
        image->setPixmap(QPixmap(text));
        image->setScaledContents(true);
        image->setToolTip(lightToolTip());
        return image;
    }
    case Kind::Line:
        return new LineWidget(container);
    }
    return nullptr;
}

void applyLook(QWidget *widget, unsigned look) {
    QPalette palette = widget->palette();
    if (look & kGreyBackground) {
        palette.setColor(QPalette::Window, kGrey);
        widget->setAutoFillBackground(true);
    }
    if (look & kRedText) {
        palette.setColor(QPalette::WindowText, kRed);
        palette.setColor(QPalette::Text, kRed);
    }
    if (look & kBlackText)
        palette.setColor(QPalette::WindowText, kBlack);
    widget->setPalette(palette);
    if (look & kCentred) {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->setAlignment(Qt::AlignCenter);
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setAlignment(Qt::AlignCenter);
    }
    if (auto *frame = qobject_cast<QFrame *>(widget); frame && (look & kBorder))
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (look & kValueFont)
        widget->setFont(valueFont());
    if (look & kUnitFont)
        widget->setFont(unitFont());
    if (look & kButtonFont)
        widget->setFont(buttonFont());
    if (look & kHidden)
        widget->hide();
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    initWindowResources();
    installFontSubstitutes();
    setFont(defaultFont());
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(windowCaption());
    setWindowIcon(QIcon(QStringLiteral(":/app-icon.png")));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kGrey);
    setPalette(palette);
    setAutoFillBackground(true);
    resize(px(kClientWidthTwips), px(kClientHeightTwips));
    m_valueBoxStyle = new PanelCacheStyle;
    createControls();
    // A child made after the controls goes after them: the boxes drawn with it go first.
    m_valueBoxStyle->setParent(this);
    fillLists();
    control(names::kReplyCounter)->setToolTip(tr("误码率"));
    control(names::kPollCounter)->setToolTip(tr("测试统计"));
    // The counters change at every poll. Fixed in size, a new number asks for no layout pass
    // of its container (an event posted, and a wake-up of the loop, per change).
    for (const QString &counter : {names::kReplyCounter, names::kPollCounter})
        control(counter)->setFixedSize(control(counter)->size());
    setAccessibleNames();
    setTabOrder();
}

void MainWindow::createControls() {
    for (const ControlRow &row : controlTable()) {
        const QString container = QString::fromLatin1(row.container);
        QWidget *parent = container.isEmpty() ? this : m_controls.value(container);
        Q_ASSERT(parent);
        m_controls.insert(QString::fromLatin1(row.name), createControl(row, parent));
    }
}

QWidget *MainWindow::createControl(const ControlRow &row, QWidget *container) {
    QWidget *widget = newWidget(row.kind, shownText(row), container);
    widget->setObjectName(QString::fromLatin1(row.name));
    widget->setGeometry(px(row.x), px(row.y), px(row.width), px(row.height));
    applyLook(widget, row.look);
    // The value boxes' text is renewed at every poll; their frames never change.
    if (auto *box = qobject_cast<QLineEdit *>(widget); box && (row.look & kValueFont))
        m_valueBoxStyle->adopt(*box);
    return widget;
}

void MainWindow::fillLists() {
    auto *ports = control<QComboBox>(names::kPortList);
    for (std::int16_t port = 1; port <= seriallink::kNamedPorts; ++port)
        ports->addItem(seriallink::portName(port));
    // The look at the ports present takes a quarter of start-up, and the tooltips it gives are
    // seen only once the list is opened (which reads the ports again): the first screen goes
    // out before it, with what the variables say meanwhile.
    showPortEntries(seriallink::mapPorts({}, seriallink::environmentPorts(seriallink::kNamedPorts),
                                         seriallink::kNamedPorts, seriallink::keptPorts()),
                    0, {});
    afterFirstPaint(*this, [this] {
        showPortEntries(seriallink::portEntries(seriallink::kNamedPorts), 0, {});
    });
    ports->setCurrentIndex(-1);
    ports->setEditText(QStringLiteral("COM4"));
    auto *rates = control<QComboBox>(names::kRateList);
    for (const char *rate : kRateEntries)
        rates->addItem(QString::fromLatin1(rate));
    rates->setCurrentIndex(-1);
    rates->setEditText(QStringLiteral("19200"));
}

// Each box and list carries its label's text, so screen readers and UI automation find it.
void MainWindow::setAccessibleNames() {
    const std::pair<const char *, const char *> boxLabels[] = {
        {"txtStationID", "Label8(0)"},
        {"txtFunID", "Label8(3)"},
        {"txtStartID", "Label8(1)"},
        {"txtDataLength", "Label8(2)"},
        {"txtValue(0)", "lblDanWei(2)"},
        {"txtValue(1)", "lblDanWei(1)"},
        {"txtValue(2)", "lblDanWei(5)"},
        {"txtValue(3)", "lblDanWei(7)"},
        {"Combo1", "Label3"},
        {"Combo2", "Label5(2)"},
        {"txtTimerSet", "Label8(4)"},
        {"txtCommand", "Label1"},
        {"txtState", "Label7"},
        {"txtsetValue(0)", "lblsetValue(0)"},
        {"txtsetValue(1)", "lblsetValue(1)"},
        {"txtsetValue(2)", "lblsetValue(2)"},
        {"txtsetValue(3)", "lblsetValue(3)"},
        {"txtsetValue(4)", "lblsetValue(4)"},
    };
    for (const auto &[box, label] : boxLabels) {
        control(QString::fromLatin1(box))
            ->setAccessibleName(control<QLabel>(QString::fromLatin1(label))->text());
    }
    // The address boxes share one label, "将地址       改为": the first box is the address
    // to change, the second the one it becomes.
    control(names::addressBox(0))->setAccessibleName(tr("将地址"));
    control(names::addressBox(1))->setAccessibleName(tr("改为"));
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAccessibleName(button->text());
}

void MainWindow::setTabOrder() {
    const std::span<const char *const> order = tabOrder();
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(control(QString::fromLatin1(order[i - 1])),
                             control(QString::fromLatin1(order[i])));
    }
}

QPushButton *MainWindow::button(const QString &name) const {
    return control<QPushButton>(name);
}

// Each entry's tooltip says what the port is, and for the port that failed to open, why.
void MainWindow::showPortEntries(const std::vector<seriallink::PortEntry> &entries, int failedPort,
                                 const QString &failure) {
    auto *ports = control<QComboBox>(names::kPortList);
    for (int i = 0; i < ports->count() && i < int(entries.size()); ++i) {
        QString tip = portSummary(entries[std::size_t(i)]);
        if (i + 1 == failedPort && !failure.isEmpty())
            tip += u'\n' + tr("上次打开失败：") + failure;
        ports->setItemData(i, tip, Qt::ToolTipRole);
    }
}

void MainWindow::centreOnScreen() {
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

} // namespace window
