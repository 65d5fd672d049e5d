#pragma once

#include "line_source.h"

#include <QHttpServer>
#include <QPointer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <nlohmann/json.hpp>
#include <vector>

class PortBinder;

// The extraction link and the two free links, open to the LAN (the control
// server routes them):
//   GET /api/batch_get_ip   fetch lines, bind them to ports counted up from
//                           `port`, answer the local addresses, report the
//                           bound lines by UDP to the client
//   GET /api/free_port?port=a,b   and   GET /api/free_all_port
class Extraction
{
public:
    // `requestSocket` names the socket of the request being handled.
    Extraction(PortBinder &binder, const QPointer<QTcpSocket> &requestSocket);

    void batchGetIp(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    QHttpServerResponse freePort(const QHttpServerRequest &request);
    QHttpServerResponse freeAllPort();

    // The extracted-line record the client reads from a UDP report.
    static nlohmann::ordered_json record(const ProxyLine &line, quint16 port, qint64 bindTime, bool traffic);
    // The reports for `records`: {"code":0,"data":[...]}, split so that each
    // datagram stays within what UDP carries.
    static std::vector<QByteArray> reports(const std::vector<nlohmann::ordered_json> &records);

private:
    PortBinder &m_binder;
    const QPointer<QTcpSocket> &m_requestSocket;
    LineSource m_lines;
    QUdpSocket m_udp;
};
