/*
 * Judges a reply's bytes against the request they should answer, and words the verdict for the
 * operator. checkReply first accepts the two special shapes, a whole exception reply and the echo
 * of an address change, then narrows down from checksum to content, each check leaning on those
 * before it. A verdict is an outcome with one number as its detail, and what that number means
 * depends on the outcome; outcomeText must read it the way the code that made the verdict set it.
 * Nothing here keeps state between calls.
 */
#include "transactions/reply_checks.h"

#include "codec/hex_text.h"

#include <QCoreApplication>

#include <optional>

namespace transactions {

namespace {

constexpr qsizetype kExceptionLength = 5;

// The cast matters where char is signed: 0x83 would otherwise widen to a negative number and match
// no function code or station. The index is not checked, so callers test the size first.
std::uint8_t byteAt(const QByteArray &bytes, qsizetype i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

// High byte first: 0x01 0xF4 reads as 500.
int pairAt(const QByteArray &bytes, qsizetype i) {
    return byteAt(bytes, i) << 8 | byteAt(bytes, i + 1);
}

// A reply of the right frame and length that still does not answer the request: a register
// read names twice as many bytes as registers asked, a write echoes its register and value
// (as every Modbus write of one register does), an address change names the new address.
std::optional<Verdict> answerMismatch(const QByteArray &reply, const Request &request) {
    switch (request.kind) {
    case RequestKind::DataQuery:
    case RequestKind::ParameterRead:
        // Two registers asked must give a byte count of 4. The size is tested before the byte is
        // read, here and in the cases below.
        if (reply.size() > 2 && byteAt(reply, 2) != 2 * request.count)
            return Verdict{Outcome::WrongByteCount, byteAt(reply, 2)};
        break;
    case RequestKind::ParameterWrite:
        // Bytes 2 and 3 echo the register, bytes 4 and 5 the value, which a write's record keeps
        // in count. The detail is the echoed value, also when it is the register that differs.
        if (reply.size() > 5 &&
            (pairAt(reply, 2) != request.reg || pairAt(reply, 4) != request.count))
            return Verdict{Outcome::EchoMismatch, pairAt(reply, 4)};
        break;
    case RequestKind::AddressChange:
        // For an address change replyStation is the new address. Only the sensor's own reply is
        // judged here, as checkReply has already accepted the standard echo.
        if (reply.size() > 3 && byteAt(reply, 3) != request.replyStation)
            return Verdict{Outcome::OtherAddress, byteAt(reply, 3)};
        break;
    default:
        break;
    }
    return std::nullopt;
}

QByteArray addressChangeEcho(const Request &request, std::uint8_t station) {
    return codec::addressChangeEcho(
        QByteArrayView(reinterpret_cast<const char *>(request.frame.data()),
                       qsizetype(request.frame.size())),
        station);
}

QString exceptionMeaning(int code) {
    // Codes not listed, such as 0x07 and 0x09, read as unknown; outcomeText prints the code itself
    // beside the meaning, so nothing is lost.
    switch (code) {
    case 0x01:
        return QCoreApplication::translate("transactions", "非法功能码");
    case 0x02:
        return QCoreApplication::translate("transactions", "非法数据地址");
    case 0x03:
        return QCoreApplication::translate("transactions", "非法数据值");
    case 0x04:
        return QCoreApplication::translate("transactions", "从站设备故障");
    case 0x05:
        return QCoreApplication::translate("transactions", "已确认，处理中");
    case 0x06:
        return QCoreApplication::translate("transactions", "从站设备忙");
    case 0x08:
        return QCoreApplication::translate("transactions", "存储奇偶校验错误");
    case 0x0A:
        return QCoreApplication::translate("transactions", "网关路径不可用");
    case 0x0B:
        return QCoreApplication::translate("transactions", "网关目标设备无响应");
    default:
        return QCoreApplication::translate("transactions", "未知异常");
    }
}

// The reply time the exchange waited, in ms (0: not known, the usual second). A longer or
// shorter --timeout is said as it was, not as the second the window always waits.
QString noReplyText(int waitedMs) {
    if (waitedMs == 0 || waitedMs == 1000)
        return QCoreApplication::translate("transactions", "通讯失败：1秒内无回复");
    // 3000 ms is told as 3 seconds, while 1500 ms falls through to the text in milliseconds, so
    // that no fraction is dropped.
    if (waitedMs % 1000 == 0)
        return QCoreApplication::translate("transactions", "通讯失败：%1秒内无回复")
            .arg(waitedMs / 1000);
    return QCoreApplication::translate("transactions", "通讯失败：%1毫秒内无回复").arg(waitedMs);
}

} // namespace

// An exception comes from the station that was asked, so station is compared and not replyStation,
// which differs for an address change. For function 0x03 byte 1 must be 0x83. The length test
// comes first and keeps the byte reads in range.
bool isExceptionReply(const QByteArray &bytes, const Request &request) {
    return bytes.size() == kExceptionLength && byteAt(bytes, 0) == request.station &&
           byteAt(bytes, 1) == (request.function | codec::kExceptionBit) &&
           codec::checksumMatches(bytes);
}

bool isAddressChangeEcho(const QByteArray &bytes, const Request &request) {
    return request.kind == RequestKind::AddressChange &&
           (bytes == addressChangeEcho(request, request.station) ||
            bytes == addressChangeEcho(request, request.replyStation));
}

// Decides whether judgeReply leaves the exchange waiting. Failures not named here, such as a wrong
// function or length from the right station, end it. So does a bad checksum during an address
// read, by collisionEndsIt.
bool isForeignFrame(const Verdict &verdict) {
    return verdict.outcome == Outcome::BadChecksum || verdict.outcome == Outcome::OtherStation ||
           verdict.outcome == Outcome::ForeignTransaction;
}

Verdict checkReply(const QByteArray &reply, const Request &request) {
    // With nothing asked, the request's other fields hold nothing to compare the bytes with.
    if (request.kind == RequestKind::None)
        return {Outcome::Unasked, 0};
    // Must come before the function check: a five-byte exception to a read carries function 0x83,
    // and would otherwise be told as OtherFunction with its code lost.
    if (isExceptionReply(reply, request))
        return {Outcome::Exception, byteAt(reply, 2)};
    // The echo may come from the old station and is longer than the sensor's own reply, so the
    // station and length checks below would turn it down.
    if (isAddressChangeEcho(reply, request))
        return {};
    // Short and failing its checksum means that the end is missing. This is kept apart from
    // BadChecksum because it ends the exchange, where a bad checksum mostly leaves it waiting. A
    // short frame whose checksum matches goes on to the checks below.
    if (reply.size() < request.replyLength && !codec::checksumMatches(reply))
        return {Outcome::TooShort, 0};
    if (!codec::checksumMatches(reply))
        return {Outcome::BadChecksum, 0};
    if (byteAt(reply, 0) != request.replyStation)
        return {Outcome::OtherStation, byteAt(reply, 0)};
    if (byteAt(reply, 1) != request.function)
        return {Outcome::OtherFunction, byteAt(reply, 1)};
    // A read of two registers, for example, takes 3 bytes of head, 4 of values and 2 of CRC: 9 in
    // all.
    if (reply.size() != request.replyLength)
        return {Outcome::WrongLength, static_cast<int>(reply.size())};
    // No mismatch leaves the default verdict, which is the good one.
    return answerMismatch(reply, request).value_or(Verdict{});
}

namespace {
// Keeps the low byte only, enough for the function and exception codes given to it.
QString hex(int value) {
    return codec::FormatHex(static_cast<std::uint8_t>(value));
}

// The outcomes only a Modbus TCP connection has: its header's, and its gateway's.
QString modbusTcpOutcomeText(const Verdict &verdict) {
    switch (verdict.outcome) {
    case Outcome::ForeignTransaction:
        return QCoreApplication::translate(
                   "transactions", "通讯失败：收到事务号 %1 的回复，此连接未发出过该请求，未解码")
            .arg(verdict.detail);
    case Outcome::NotModbusTcp:
        return QCoreApplication::translate("transactions",
                                           "通讯失败：回复的协议号 %1 不是 Modbus TCP 的 0")
            .arg(verdict.detail);
    // The detail holds the header's length field, or 0 for bytes that formed no ADU, and is left
    // out of the text.
    case Outcome::MbapLength:
        return QCoreApplication::translate("transactions",
                                           "通讯失败：回复的 MBAP 长度与其内容不符");
    case Outcome::OtherUnit:
        return QCoreApplication::translate("transactions", "通讯失败：回复来自其他单元号 %1")
            .arg(verdict.detail);
    // The detail here and for GatewayNoAnswer is the unit the request was sent to; the exception
    // code is fixed by the outcome and stands in the text.
    case Outcome::GatewayNoPath:
        return QCoreApplication::translate(
                   "transactions", "通讯失败：网关无法连到设备地址 %1（异常 0A：网关路径不可用）")
            .arg(verdict.detail);
    // Here the detail is the gateway's exception code instead, hence the hex.
    case Outcome::GatewayRefused:
        return QCoreApplication::translate("transactions",
                                           "通讯失败：网关不转发地址读取（非 Modbus 标准请求），"
                                           "网关异常回复 %1")
            .arg(hex(verdict.detail));
    case Outcome::GatewayNoAnswer:
        return QCoreApplication::translate("transactions",
                                           "通讯失败：设备地址 %1 未在网关的时限内回复（异常 0B）")
            .arg(verdict.detail);
    default:
        break;
    }
    return {};
}
} // namespace

// The switch has no default, so that a compiler can warn of a new outcome left without a text.
QString outcomeText(const Verdict &verdict) {
    switch (verdict.outcome) {
    case Outcome::Good:
        return QCoreApplication::translate("transactions", "通讯正常：回复校验无误");
    case Outcome::BadChecksum:
        return QCoreApplication::translate("transactions", "通讯失败：回复校验错误(CRC)");
    case Outcome::OtherStation:
        return QCoreApplication::translate("transactions", "通讯失败：回复来自其他设备地址 %1")
            .arg(verdict.detail);
    case Outcome::OtherFunction:
        return QCoreApplication::translate("transactions", "通讯失败：回复的功能码 %1 与请求不符")
            .arg(hex(verdict.detail));
    case Outcome::Exception:
        return QCoreApplication::translate("transactions", "通讯失败：设备异常回复 %1 (%2)")
            .arg(hex(verdict.detail), exceptionMeaning(verdict.detail));
    case Outcome::TooShort:
        return QCoreApplication::translate("transactions", "通讯失败：回复不完整");
    case Outcome::WrongLength:
        return QCoreApplication::translate("transactions", "通讯失败：回复长度 %1 与请求不符")
            .arg(verdict.detail);
    case Outcome::WrongByteCount:
        return QCoreApplication::translate("transactions", "通讯失败：回复的字节数 %1 与请求不符")
            .arg(verdict.detail);
    case Outcome::EchoMismatch:
        return QCoreApplication::translate("transactions",
                                           "通讯失败：写入的回显 %1 与所写的寄存器或值不符")
            .arg(verdict.detail);
    case Outcome::OtherAddress:
        return QCoreApplication::translate("transactions",
                                           "通讯失败：回复的地址 %1 不是所改的新地址")
            .arg(verdict.detail);
    case Outcome::NoReply:
        return noReplyText(verdict.detail);
    case Outcome::Unanswered:
        return QCoreApplication::translate("transactions",
                                           "通讯失败：下一个请求发出前未收到完整回复");
    case Outcome::Unasked:
        return QCoreApplication::translate("transactions", "收到数据，但尚未发出请求");
    case Outcome::Late:
        return QCoreApplication::translate("transactions", "收到迟到的数据：其请求已结束，未解码");
    case Outcome::PortNotOpen:
        return QCoreApplication::translate("transactions", "通讯失败：串口未打开，请求未发出");
    // A poll made while the device is being reopened sets kReopening; an exchange cut off by the
    // loss carries no such detail and gets the shorter text.
    case Outcome::PortLost:
        return verdict.detail == kReopening
                   ? QCoreApplication::translate("transactions",
                                                 "通讯失败：串口设备已断开，每秒重新打开一次")
                   : QCoreApplication::translate("transactions", "通讯失败：串口设备已断开");
    case Outcome::ForeignTransaction:
    case Outcome::NotModbusTcp:
    case Outcome::MbapLength:
    case Outcome::OtherUnit:
    case Outcome::GatewayNoPath:
    case Outcome::GatewayRefused:
    case Outcome::GatewayNoAnswer:
        return modbusTcpOutcomeText(verdict);
    }
    return {};
}

} // namespace transactions
