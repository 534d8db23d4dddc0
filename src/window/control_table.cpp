/*
 * Describes the window as data: static rows that give the controls their container, name, place,
 * start text and look, and a separate list of names for the Tab key. Callers walk the rows through
 * a span and ask shownText for the words to display. The strings lie here in their source
 * language, because the arrays are set up before a translator can be installed; the lookup happens
 * when a text is asked for. The caption and the footer join a translated sentence with the maker's
 * details.
 */
#include "window/control_table.h"

#include "codec/register_map.h"

#include <QCoreApplication>

namespace window {

namespace {

using codec::kParameters;

// Short for the grey look, to keep the rows narrow. It is a bit set like ControlRow::look, so
// further flags are added with |: G | kRedText is 1 | 4 = 5.
constexpr unsigned G = kGreyBackground;

// A container's row must come before the rows that name it, as Frame2 precedes PictureShow and
// PictureShow precedes txtValue(0). Names are lookup keys: bindEvents asks for cmdREAD(0) to
// cmdREAD(4), so a renamed row needs the same change there. An index need not follow the position:
// the range hints of parameter rows 0 to 4 are Label2(1), (3), (6), (0) and (2). Showing a hidden
// parameter row takes more than dropping kHidden, since Frame7 is 1815 twips high and the value
// box of row 2 starts at 1920. In Image rows the text is a resource path.
const ControlRow kControls[] = {
    // "MODBUS设置": the request fields.
    {"", "Frame10", Kind::Group, 120, 120, 6015, 735, QT_TRANSLATE_NOOP("window", "MODBUS设置"), G},
    {"Frame10", "Label8(0)", Kind::Label, 120, 360, 855, 255,
     QT_TRANSLATE_NOOP("window", "设备地址"), G},
    {"Frame10", "txtStationID", Kind::Text, 840, 360, 495, 270, "2", kCentred},
    {"Frame10", "Label8(3)", Kind::Label, 1560, 360, 855, 255,
     QT_TRANSLATE_NOOP("window", "功 能 码"), G},
    {"Frame10", "txtFunID", Kind::Text, 2280, 360, 495, 270, "3", kCentred},
    {"Frame10", "Label8(1)", Kind::Label, 2880, 360, 855, 255,
     QT_TRANSLATE_NOOP("window", "超始地址"), G},
    {"Frame10", "txtStartID", Kind::Text, 3600, 360, 495, 270, "0", kCentred},
    {"Frame10", "Label8(2)", Kind::Label, 4320, 360, 735, 255,
     QT_TRANSLATE_NOOP("window", "数据长度"), G},
    {"Frame10", "txtDataLength", Kind::Text, 5040, 360, 495, 270, "1", kCentred},

    // "观察窗": the measured value. Only the first three rows lie inside PictureShow's
    // visible area; the others exist, clipped, and still receive values.
    {"", "Frame2", Kind::Group, 0, 960, 6135, 4215, QT_TRANSLATE_NOOP("window", "观察窗"), G},
    {"Frame2", "PictureShow", Kind::Picture, 120, 240, 5895, 3855, "", G | kBorder},
    {"PictureShow", "lblDanWei(2)", Kind::Label, 360, 960, 1455, 495,
     QT_TRANSLATE_NOOP("window", "光 照 度"), kBlackText | kUnitFont},
    {"PictureShow", "txtValue(0)", Kind::Text, 1080, 1800, 2895, 780, "0", kCentred | kValueFont},
    {"PictureShow", "lblDanWei(0)", Kind::Label, 4200, 1800, 735, 495, "LX", kRedText | kUnitFont},
    {"PictureShow", "lblDanWei(1)", Kind::Label, 360, 4680, 2535, 495,
     QT_TRANSLATE_NOOP("window", "温     度"), kBlackText | kUnitFont},
    {"PictureShow", "txtValue(1)", Kind::Text, 3240, 4680, 2895, 780, "0", kCentred | kValueFont},
    {"PictureShow", "lblDanWei(3)", Kind::Label, 6240, 4680, 495, 495, "℃", kRedText | kUnitFont},
    {"PictureShow", "lblDanWei(10)", Kind::Label, 6120, 4800, 495, 495, "", kRedText | kUnitFont},
    {"PictureShow", "lblDanWei(5)", Kind::Label, 360, 5880, 2415, 615,
     QT_TRANSLATE_NOOP("window", "湿     度"), kBlackText | kUnitFont},
    {"PictureShow", "txtValue(2)", Kind::Text, 3120, 5760, 2895, 780, "0", kCentred | kValueFont},
    {"PictureShow", "lblDanWei(4)", Kind::Label, 6240, 6000, 495, 495, "", kRedText | kUnitFont},
    {"PictureShow", "lblDanWei(7)", Kind::Label, 360, 7080, 2535, 735,
     QT_TRANSLATE_NOOP("window", "气     压"), kBlackText | kUnitFont},
    {"PictureShow", "txtValue(3)", Kind::Text, 3120, 6960, 2895, 780, "0", kCentred | kValueFont},

    // "串口设置": port, baud rate, saving.
    {"", "Frame5", Kind::Group, 6360, 120, 5835, 900, QT_TRANSLATE_NOOP("window", "串口设置"), G},
    {"Frame5", "Label3", Kind::Label, 120, 360, 615, 255, QT_TRANSLATE_NOOP("window", "串口号"), G},
    {"Frame5", "Combo1", Kind::Combo, 720, 360, 1095, 300, "COM4", kPlain},
    {"Frame5", "Label5(2)", Kind::Label, 2040, 360, 615, 255, QT_TRANSLATE_NOOP("window", "波特率"),
     G},
    {"Frame5", "Combo2", Kind::Combo, 2640, 360, 1095, 300, "19200", kPlain},
    {"Frame5", "cmdCom", Kind::Button, 4080, 240, 1095, 495,
     QT_TRANSLATE_NOOP("window", "保存设置"), kPlain},

    // "运行状态指示": the status light and the counters. The lamp created last is in front.
    {"", "Frame6", Kind::Group, 6360, 1080, 5895, 615, QT_TRANSLATE_NOOP("window", "运行状态指示"),
     G},
    {"Frame6", "Picture2", Kind::Picture, 120, 240, 900, 255, "", G},
    {"Picture2", "imgConnected", Kind::Image, 360, 0, 240, 240, ":/lamp-green.png", kPlain},
    {"Picture2", "ImgYellow", Kind::Image, 360, 0, 240, 240, ":/lamp-yellow.png", kPlain},
    {"Picture2", "imgNotConnected", Kind::Image, 360, 0, 225, 240, ":/lamp-red.png", kPlain},
    {"Frame6", "lblErrCounter", Kind::Label, 1200, 240, 855, 255, "0", G | kCentred},
    {"Frame6", "Line1", Kind::Line, 2040, 240, 120, 240, "", kPlain},
    {"Frame6", "lblCounter", Kind::Label, 2280, 240, 735, 255, "0", G | kCentred},

    // "参数": rows 0 and 1 are shown, rows 2 to 4 exist hidden. Their names, start values and
    // range hints are the register map's.
    {"", "Frame7", Kind::Group, 6360, 1800, 5895, 1815, QT_TRANSLATE_NOOP("window", "参数"), G},
    {"Frame7", "lblsetValue(0)", Kind::Label, 240, 360, 1215, 255, kParameters[0].label, G},
    {"Frame7", "txtsetValue(0)", Kind::Text, 1680, 360, 975, 270, kParameters[0].startText,
     kCentred},
    {"Frame7", "cmdREAD(0)", Kind::Button, 2760, 240, 1215, 495,
     QT_TRANSLATE_NOOP("window", "读出"), kPlain},
    {"Frame7", "cmdSet(0)", Kind::Button, 4080, 240, 1215, 495, QT_TRANSLATE_NOOP("window", "设置"),
     kPlain},
    {"Frame7", "Label2(1)", Kind::Label, 240, 720, 2175, 255, kParameters[0].rangeHint,
     G | kRedText},
    {"Frame7", "lblsetValue(1)", Kind::Label, 240, 1080, 1095, 255, kParameters[1].label, G},
    {"Frame7", "txtsetValue(1)", Kind::Text, 1680, 1080, 975, 270, kParameters[1].startText,
     kCentred},
    {"Frame7", "cmdREAD(1)", Kind::Button, 2760, 1080, 1215, 495,
     QT_TRANSLATE_NOOP("window", "读出"), kPlain},
    {"Frame7", "cmdSet(1)", Kind::Button, 4080, 1080, 1215, 495,
     QT_TRANSLATE_NOOP("window", "设置"), kPlain},
    {"Frame7", "Label2(3)", Kind::Label, 240, 1440, 2535, 255, kParameters[1].rangeHint,
     G | kRedText},
    {"Frame7", "lblsetValue(2)", Kind::Label, 240, 1920, 1095, 255, kParameters[2].label,
     G | kHidden},
    {"Frame7", "txtsetValue(2)", Kind::Text, 1680, 1920, 975, 270, kParameters[2].startText,
     kCentred | kHidden},
    {"Frame7", "cmdREAD(2)", Kind::Button, 2760, 1800, 1215, 495,
     QT_TRANSLATE_NOOP("window", "读出"), kHidden},
    {"Frame7", "cmdSet(2)", Kind::Button, 4080, 1800, 1215, 495,
     QT_TRANSLATE_NOOP("window", "设置"), kHidden},
    {"Frame7", "Label2(6)", Kind::Label, 240, 2400, 5295, 255, kParameters[2].rangeHint,
     G | kRedText | kHidden},
    {"Frame7", "lblsetValue(3)", Kind::Label, 240, 2760, 1095, 255, kParameters[3].label,
     G | kHidden},
    {"Frame7", "txtsetValue(3)", Kind::Text, 1680, 2760, 975, 270, kParameters[3].startText,
     kCentred | kHidden},
    {"Frame7", "cmdREAD(3)", Kind::Button, 2760, 2640, 1215, 495,
     QT_TRANSLATE_NOOP("window", "读出"), kHidden},
    {"Frame7", "cmdSet(3)", Kind::Button, 4080, 2640, 1215, 495,
     QT_TRANSLATE_NOOP("window", "设置"), kHidden},
    {"Frame7", "Label2(0)", Kind::Label, 360, 3000, 5295, 255, kParameters[3].rangeHint,
     G | kRedText | kHidden},
    {"Frame7", "lblsetValue(4)", Kind::Label, 240, 3360, 1095, 255, kParameters[4].label,
     G | kHidden},
    {"Frame7", "txtsetValue(4)", Kind::Text, 1680, 3360, 975, 270, kParameters[4].startText,
     kCentred | kHidden},
    {"Frame7", "cmdREAD(4)", Kind::Button, 2760, 3240, 1215, 495,
     QT_TRANSLATE_NOOP("window", "读出"), kHidden},
    {"Frame7", "cmdSet(4)", Kind::Button, 4080, 3240, 1215, 495,
     QT_TRANSLATE_NOOP("window", "设置"), kHidden},
    {"Frame7", "Label2(2)", Kind::Label, 240, 3720, 5295, 255, kParameters[4].rangeHint,
     G | kRedText | kHidden},

    // "设备地址修改操作": the two boxes lie over the label and read as one sentence with it.
    {"", "Frame12", Kind::Group, 6360, 3720, 5895, 1455,
     QT_TRANSLATE_NOOP("window", "设备地址修改操作"), G},
    {"Frame12", "Label2(7)", Kind::Label, 360, 480, 1575, 255,
     QT_TRANSLATE_NOOP("window", "将地址       改为"), G},
    {"Frame12", "txtSetID(0)", Kind::Text, 960, 480, 435, 270, "1", kPlain},
    {"Frame12", "txtSetID(1)", Kind::Text, 2280, 480, 555, 270, "1", kPlain},
    {"Frame12", "Label2(13)", Kind::Label, 360, 960, 1815, 255,
     QT_TRANSLATE_NOOP("window", "地址值范围为：1-250"), G | kRedText},
    {"Frame12", "cmdChangeID", Kind::Button, 4080, 240, 1215, 495,
     QT_TRANSLATE_NOOP("window", "执行"), kPlain},
    {"Frame12", "cmdReadAdd", Kind::Button, 4080, 840, 1215, 495,
     QT_TRANSLATE_NOOP("window", "读地址"), kPlain},

    // "数据查询操作": single query, cyclic query, stop, period.
    {"", "Frame11", Kind::Group, 0, 5280, 12255, 1215, QT_TRANSLATE_NOOP("window", "数据查询操作"),
     G},
    {"Frame11", "Label8(4)", Kind::Label, 960, 480, 1215, 255,
     QT_TRANSLATE_NOOP("window", "定时时长(ms)"), G},
    {"Frame11", "txtTimerSet", Kind::Text, 2400, 480, 615, 270, "1000", kPlain},
    {"Frame11", "comDoOnce", Kind::Button, 4320, 360, 1680, 600,
     QT_TRANSLATE_NOOP("window", "单次"), kButtonFont},
    {"Frame11", "cmdOneM", Kind::Button, 6960, 360, 1920, 600, QT_TRANSLATE_NOOP("window", "循环"),
     kButtonFont},
    {"Frame11", "cmdStopOnce", Kind::Button, 9840, 360, 1800, 600,
     QT_TRANSLATE_NOOP("window", "停止"), kButtonFont},

    // "二次开发命令观察窗口": the hexadecimal text of request and reply.
    {"", "Frame1", Kind::Group, 0, 6600, 12255, 1695,
     QT_TRANSLATE_NOOP("window", "二次开发命令观察窗口"), G},
    {"Frame1", "Label1", Kind::Label, 120, 240, 855, 255, QT_TRANSLATE_NOOP("window", "发送命令:"),
     G},
    {"Frame1", "txtCommand", Kind::Text, 960, 240, 4575, 315, "", kPlain},
    {"Frame1", "Label7", Kind::Label, 120, 600, 855, 255, QT_TRANSLATE_NOOP("window", "接收命令:"),
     G},
    {"Frame1", "txtState", Kind::MultiText, 960, 600, 11175, 855, "", kPlain},

    {"", "Label4", Kind::Label, 0, 8400, 12375, 255, nullptr, G},
};

// The order operators know Tab to move in.
const char *const kTabOrder[] = {
    "txtFunID",    "txtDataLength",  "txtStartID",     "txtStationID",   "cmdStopOnce",
    "cmdOneM",     "comDoOnce",      "txtTimerSet",    "Combo2",         "cmdCom",
    "Combo1",      "txtCommand",     "txtState",       "txtsetValue(0)", "cmdSet(0)",
    "cmdSet(1)",   "cmdSet(2)",      "txtsetValue(1)", "txtsetValue(2)", "txtValue(1)",
    "txtValue(2)", "txtValue(3)",    "cmdREAD(0)",     "cmdREAD(1)",     "cmdREAD(2)",
    "cmdReadAdd",  "txtSetID(0)",    "txtSetID(1)",    "cmdChangeID",    "txtValue(0)",
    "cmdREAD(3)",  "txtsetValue(3)", "cmdSet(3)",      "cmdSet(4)",      "txtsetValue(4)",
    "cmdREAD(4)",
};

// Neutral maker details; the caption and the footer are their only users.
constexpr char16_t kMakerName[] = u"RX4418K Tools";
// Ends in a zero character, by which QString::fromUtf16 finds the length. It closes the caption
// and fills %3 of the footer.
constexpr char16_t kMakerWeb[] = u"www.example.com";
// Fills %2 of the footer; the caption leaves it out. Being text, it keeps leading zeros and
// hyphens.
constexpr char16_t kMakerPhone[] = u"000-0000-0000";

} // namespace

// The span takes its length from the array, so a new row needs no count changed anywhere. It
// points at static storage and stays valid as long as the program runs; callers must keep the
// order of the rows when they create the controls.
std::span<const ControlRow> controlTable() {
    return kControls;
}

// A null text, as in the row of Label4, marks the footer, whose words are put together from
// several parts and so cannot be a constant in the table. An empty string is not null and takes
// the translation branch. The labels and hints from kParameters are looked up in the "window"
// context too, so their translations must be filed there. Without a translation the source text
// comes back unchanged.
QString shownText(const ControlRow &row) {
    return row.text ? QCoreApplication::translate("window", row.text) : footerText();
}

// Looked up at each call and not stored, so the text follows the translator installed at that
// moment.
QString lightToolTip() {
    return QCoreApplication::translate("window", "数据采集通讯状态指示");
}

// Only the first part is translated, and it must keep its closing hyphen, which separates it from
// the maker's name. The name, a blank and the web address follow in an order fixed here, whatever
// the language.
QString windowCaption() {
    return QCoreApplication::translate("window", "RX4418K系列光照度传感器工具软件-") +
           QString::fromUtf16(kMakerName) + u' ' + QString::fromUtf16(kMakerWeb);
}

// All three values go into one arg call, which replaces the markers in a single pass: a percent
// sign and digit inside a value is not taken for a marker, as it could be with chained calls. A
// translation may put %1 (name), %2 (telephone) and %3 (web address) in another order.
QString footerText() {
    //: The footer line: the maker's name, telephone number and web address.
    return QCoreApplication::translate("window", "本软件由 %1 开发    电话：%2    网址：%3")
        .arg(QString::fromUtf16(kMakerName), QString::fromUtf16(kMakerPhone),
             QString::fromUtf16(kMakerWeb));
}

// Holds the 36 text, combo and button rows of kControls once each, the hidden ones included.
// Nothing derives it from the table, so a new control that takes the focus must be entered here as
// well, spelt exactly as in its row. The order differs from the table's: txtStationID comes first
// among the request fields there and fourth here.
std::span<const char *const> tabOrder() {
    return kTabOrder;
}

} // namespace window
