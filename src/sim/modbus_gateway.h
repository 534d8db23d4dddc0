#pragma once

#include "codec/mbap.h"
#include "sim/deadline.h"
#include "sim/line.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace sim {

// The sensors' line behind a converting Modbus TCP gateway, as the converters sold for
// RS-485 work: clients on the network side send ADUs; each becomes its RTU request on the
// line (unit id as the station, the PDU, a checksum of the gateway's own), one at a time in
// the order they came, whichever client sent them; the station's reply goes back to its
// client as an ADU with the request's transaction id and unit id. A request that gets no good
// reply within the answer time gets the client exception 0x0B (target failed to respond); a
// reply whose checksum fails is dropped, as the gateway checks the line's checksums, and so is
// one from another station (the late reply to a request whose time ran out). The
// sensor's own requests (the address read to station 0xFA, function 0x25; the address change,
// answered from the new address) go through like any other. Requests to station 0 are
// broadcast: sent, never answered.
//
// The line side is a Line of its own (line()) that the sensors' server is put on: Bus for a
// timed line, whose sensors then answer at the line's pace, or RtuServer. On a timed line the
// gateway keeps the frame silence after every frame before it sends the next request.
class ModbusGateway : public QObject {
    Q_OBJECT
public:
    // lineRate: the timed line's rate; empty for a line without time.
    ModbusGateway(std::chrono::milliseconds answerTime, std::optional<int> lineRate, int baud,
                  bool log);
    ~ModbusGateway() override;

    // HOST:PORT with a numeric host ([::1]:PORT for IPv6), port 0 for a free one.
    bool listen(const QString &address, QString *error);
    // mbtcp://HOST:PORT, where clients connect.
    QString clientPath() const;
    // The serial side, where the sensors' server listens for the requests.
    Line &line();

private:
    struct Request {
        QPointer<QTcpSocket> client;
        codec::MbapHeader header;
        QByteArray frame; // as the line carries it
    };
    class SerialSide;

    void onNewConnection();
    void takeRequests(QTcpSocket *client);
    void sendNext();
    void resumeClients();
    void onLineBytes(const QByteArray &bytes);
    void onReplySilence();
    bool answersRequest(const QByteArray &reply) const;
    void finish(const QByteArray &replyAdu);
    void onAnswerTimeUp();
    void log(const QByteArray &text) const;

    std::chrono::milliseconds m_answerTime;
    std::optional<int> m_lineRate;
    std::chrono::nanoseconds m_silence;
    bool m_log;
    QTcpServer m_server;
    std::unique_ptr<SerialSide> m_line;
    std::map<QTcpSocket *, codec::AduFramer> m_streams; // each client's stream
    std::deque<Request> m_queue;
    std::optional<Request> m_inFlight;
    QByteArray m_reply;            // what the line has brought back for the request in flight
    Clock::time_point m_lineQuiet; // when the next request may go out
    Deadline m_nextDue;
    Deadline m_replySilence;
    Deadline m_answerTimeUp;
};

} // namespace sim
